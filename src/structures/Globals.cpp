/*
 * Defines, once for the whole program, the design options, name counters, pit data base lists and
 * chart objects that other sources reach through extern declarations. Options without an
 * initialiser are zero from static storage until other code sets them.
 */
#include "structures/Globals.h"

float g_MinFallAcrossPits;
float g_MinPitFreeboard;
float g_DefaultSagBlockingFactor;
float g_DefaultOnGradeBlockingFactor;
int g_LegacyBlockingFile;
int g_OnGradeBlockageMode;
int g_PitNameCounter = 1;
std::string g_NegativeCapacityPits;

int g_BasinNameCounter = 1;
int g_HeadwallNameCounter = 1;
int g_BasinStorageByArea = 1;

std::vector<std::unique_ptr<CPitFamily>> g_PitFamilyList;
std::vector<std::unique_ptr<CPitSize>> g_OldPitTypeList;
int g_PitDataFormat = 1;
int g_BridgeCounter = 1;
int g_CulvertNameCounter = 1;
std::atomic<bool> g_CulvertDrownedMessageShown{false};

// Charts of one family class are told apart here only by the number passed, so it must match the
// variable's name.
CChart32Family g_QudmChart32(32);
CChart33Family g_QudmChart33(33);
CChart33Family g_QudmChart34(34);
CChart35Family g_QudmChart35(35);
CChart35Family g_QudmChart36(36);
CChart33Family g_QudmChart37(37);
CChart35Family g_QudmChart38(38);
CChart35Family g_QudmChart39(39);
CChart35Family g_QudmChart42(42);
CChart35Family g_QudmChart43(43);
CChart35Family g_QudmChart46(46);
CChart35Family g_QudmChart47(47);
CChart48Family g_QudmChart48(48);
CChart52Family g_QudmChart52(52);
CChart48Family g_QudmChart53(53);
CChart99Family g_QudmChart99;
CChart100Family g_QudmChart100;
