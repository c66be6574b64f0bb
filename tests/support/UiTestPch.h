#pragma once
// Headers nearly every window test reads, compiled once per test program.

#include "support/TestPch.h"

#include <QtCore>
#include <QtGui>
#include <QtTest>
#include <QtWidgets>
