#include "conveyance/EditingSteps.h"

#include "model/Globals.h"

void RecordDataChangeStep(CPluvixView*, cadshape&) {}

CTemporaryElementIds::CTemporaryElementIds() : m_SavedNextId(g_NextElementId) {}

CTemporaryElementIds::~CTemporaryElementIds() { g_NextElementId = m_SavedNextId; }
