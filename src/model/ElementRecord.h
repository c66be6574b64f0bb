#pragma once
// One element's record as the network section of the project file and the merge file store it.

#include <memory>

class CArchive;
class cadshape;

// The record read as an element of the kind (a code of an element class): made by the kind's
// default constructor, read, and its node and link flags set. Throws CArchiveException for a kind
// without a class or a record of another kind.
std::unique_ptr<cadshape> ReadElementRecord(CArchive& ar, int kind);
