#pragma once
// The program's XML network file: a sequence of blocks, one element per block, each opened by a
// line holding only its opening tag, then one line per value ("<Tag>value", no closing tag), then a
// line holding only its closing tag. There is no declaration and no root element. The file is
// exchanged with asset-register systems; its messages call these files ARD files.
//
// The block readers turn one block into an ImportRow. Each clears the row, then reads lines of at
// most 98 characters until its closing tag or the end of the file; the tag of a line is its text up
// to and including the first ">", its value the rest of the line; tags compare ignoring case. Each
// returns false when the file ended before the block's closing tag.
//
// A position of a block (a node's, a sub-catchment's, a survey point's or service crossing's, the
// ends of a pipe or overflow route) whose coordinate is not finite or beyond the range of imported
// numbers, or which the project's map transform would carry beyond it, stops the reader with
// XmlNumberOutOfRange: the import refuses the file on that line. A node's position is placed through
// the map transform unless (rawCoordinates) the nodes of an empty drawing are placed as they are.

#include <cstdio>
#include <string>

class ImportRow;

// An open XML file read a piece of a line at a time, as the C library's fgets reads it, counting its
// lines so that a number can be named by the line that holds it.
class XmlLines {
public:
    explicit XmlLines(std::FILE* file) : m_File(file) {}
    // The next piece of a line, at most size - 1 characters; null at the end of the file.
    char* Read(char* buffer, int size);
    // The line (from 1) the last piece came from.
    int Line() const { return m_Line; }

private:
    std::FILE* m_File;
    int m_Line = 0;
    bool m_AtLineStart = true;
};

// A number of the file out of range, and the line that holds it.
struct XmlNumberOutOfRange {
    int line;
    double value;
};

bool ReadXmlNode(const std::string& openingLine, XmlLines& file, ImportRow& row, bool rawCoordinates);
bool ReadXmlPipe(const std::string& openingLine, XmlLines& file, ImportRow& row, int& id);
bool ReadXmlOverflowRoute(const std::string& openingLine, XmlLines& file, ImportRow& row);
bool ReadXmlCatchment(const std::string& openingLine, XmlLines& file, ImportRow& row);
bool ReadXmlServices(const std::string& openingLine, XmlLines& file, ImportRow& row);
bool ReadXmlPipeSurvey(const std::string& openingLine, XmlLines& file, ImportRow& row);

// The text of the whole network in the file's layout, in the container's order (newest element
// first): pipes with their survey and service blocks, overflow routes, sub-catchments and nodes.
std::string FormatXmlNetwork();

// What the import and export say.
inline constexpr const char* kXmlFileFilter = "PLUVIX XML files (*.xml) ||";
inline constexpr const char* kXmlOldPitFormatExportMessage =
    "Exporting ARD files does not work with old pit data formats.  The current pit data base must include Pit "
    "Family etc to use this procedure.";
inline constexpr const char* kXmlOldPitFormatImportMessage =
    "Importing ARD files does not work with old pit data formats.  The current pit data base must include Pit "
    "Family etc to use this procedure.";
inline constexpr const char* kXmlReportHeading =
    "Some nodes were not imported because the following data contains error(s):\r\n\r\n";
// The file ended inside a block: the file is incomplete or damaged, and nothing of it is taken.
inline constexpr const char* kXmlUnclosedBlockMessage =
    "ERROR:  %s is damaged: it ends inside a %s block.  Nothing was imported.";
