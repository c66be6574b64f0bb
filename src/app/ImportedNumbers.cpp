#include "app/ImportedNumbers.h"

#include "platform/Text.h"

std::string ImportedNumberMessage(const std::string& fileName, int line, double value)
{
    return Format("ERROR: Line %d of %s holds the number %g, which is out of range.  The file was not imported.", line,
                  fileName.c_str(), value);
}

std::string ImportedRecordMessage(const std::string& fileName, int record, double value)
{
    return Format("ERROR: Record %d of %s holds the number %g, which is out of range.  The file was not imported.",
                  record, fileName.c_str(), value);
}
