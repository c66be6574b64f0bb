/*
 * Defines the shared state of pipes and channels: default-name counters start at 1, the last pipe
 * choice at -1 for none, and plain numbers without an initialiser at zero.
 */
#include "conveyance/Globals.h"

int g_IrregularChannelNameCounter = 1;
int g_ChannelNameCounter = 1;
int g_CircularChannelNameCounter = 1;
int g_PipeNameCounter = 1;

int g_FrictionFormula;
int g_ChannelFrictionMode;
int g_CrossSectionFrictionMode;
float g_MinPipeSlope;
int g_AllowSmallerPipes;
float g_MinServiceClearance;
int g_ChainageDownstream;
int g_AlignSoffits;
std::string g_DefaultDataBasePath;

CPipeTypeList g_PipeTypeList;
CCrossSectionList g_OverflowCrossSectionList;
int g_DataBaseFormat = kDataBaseFormat;
int g_CrossSectionIdsRenumbered;
int g_PipeLengthsToScale;
int g_MultiChannelNameCounter = 1;
int g_LastPipeTypeIndex = -1;
int g_LastPipeSizeIndex = -1;
