#pragma once
// Program-wide state of the pipes and open channels.

#include <string>

// Number of the next irregular channel's default name ("Crk%d").
extern int g_IrregularChannelNameCounter;
// Number of the next prismatic channel's default name ("Chnl%d").
extern int g_ChannelNameCounter;
// Counts the circular channels made (they take no default name).
extern int g_CircularChannelNameCounter;
// Number of the next pipe's default name ("Pipe%d").
extern int g_PipeNameCounter;

// Pipe friction formula: 0 Colebrook-White, 1 Manning, 2 the formula with the pipe type's coefficient.
extern int g_FrictionFormula;
// Roughness that open channels use and edit: 0 roughness height k (mm), 1 Manning's n, 2 Chezy C.
extern int g_ChannelFrictionMode;
// Which roughness set of a cross-section the irregular channel dialog shows and edits.
extern int g_CrossSectionFrictionMode;
extern float g_MinPipeSlope;        // m/m
extern int g_AllowSmallerPipes;     // the design may choose a pipe smaller than one upstream
extern float g_MinServiceClearance; // m between a pipe's top and a service crossing
extern int g_ChainageDownstream;    // 1 when chainage increases going downstream
// 0: the design aligns a new pipe's upstream invert with the lowest incoming invert less the pit
// drop; 1: also its top with the lowest incoming top. Kept with the project.
extern int g_AlignSoffits;
// The default data base file, loaded for every new project.
extern std::string g_DefaultDataBasePath;

#include "conveyance/CrossSection.h"
#include "conveyance/PipeType.h"

// The project's pipe data base.
extern CPipeTypeList g_PipeTypeList;
// The overflow route cross-section data base; routes refer to a section by its id.
extern CCrossSectionList g_OverflowCrossSectionList;
// Format number of the database block last read; set to the newest when one is written.
extern int g_DataBaseFormat;
// Set by the database reader when a cross-section's stored id differed from its position.
extern int g_CrossSectionIdsRenumbered;
extern int g_PipeLengthsToScale;   // pipe lengths follow the drawing's scale
extern int g_MultiChannelNameCounter;
// The pipe type and size last chosen in the pipe dialog, proposed for the next pipe without any
// (-1 none).
extern int g_LastPipeTypeIndex;
extern int g_LastPipeSizeIndex;
