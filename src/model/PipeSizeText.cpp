// The display text of a pipe size, shared by the pipe's labels, reports and drawings.

#include "model/Cadshape.h"

#include "conveyance/PipeType.h"
#include "platform/Text.h"

std::string FormatPipeSizeText(const CPipeType* type, int sizeIndex)
{
    const CPipeSize* size = type ? type->GetSize(sizeIndex) : nullptr;
    if (!size) return std::string();
    if (type->m_Shape == 1)
        return Format("%g x %g", static_cast<double>(size->m_Width), static_cast<double>(size->m_Height));
    return size->m_NominalSize;
}
