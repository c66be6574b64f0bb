#pragma once
// A node's number in the pressure network of the basic model's current solution attempt, read where
// the step walks its nodes many times per solution; 0 when the node is not in the network.

#include "model/Node.h"

inline int PressureNumber(const Node* node) { return node ? node->m_PressureNumber : 0; }
