// Until the graph window is part of the program, asking for a graph says so.

#include "model/Cadshape.h"

void cadshape::OpenResultChart(CPluvixView*, int, const float*, const float*, const std::string&, const std::string&,
                               const std::string&, const std::vector<GraphLineRecord>*, const float*, COLORREF, COLORREF)
{
    AfxMessageBox("The graph window is not available yet.");
}
