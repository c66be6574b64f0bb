#pragma once
// The link base: every pipe, channel, overflow route and flow-control link derives from it. (Its
// fields and operations come with the links.)

#include "model/Cadshape.h"

class CConveyance : public cadshape {};
