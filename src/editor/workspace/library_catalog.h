#pragma once

#include <QString>

#include <vector>

namespace velmora {

class GraphicFactory;

// The component library as shown: primary categories, their secondary
// categories, and the registered types in each, with translated labels.
struct LibraryItem
{
    QString type;
    QString label;
};

struct LibraryCategory
{
    QString label;
    std::vector<LibraryCategory> children; // secondary categories (primary level only)
    std::vector<LibraryItem> items;
};

std::vector<LibraryCategory> libraryCatalog(const GraphicFactory &factory);

} // namespace velmora
