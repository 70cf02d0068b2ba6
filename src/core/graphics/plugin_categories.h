#pragma once

#include "core/graphics/graphic_factory.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

// A plug-in's own category (the plug-in directory it belongs to).
struct SecondaryCategory
{
    QString id;
    bool builtIn; // false: the plug-ins come from the server directory
    QString label;
    QString labelEn;
};

// A tab of the component library grouping secondary categories.
struct PrimaryCategory
{
    QString id;
    QString label;
    QString labelEn;
    QString icon;
    int order;
    QStringList secondaryIds;
};

// In library order.
const std::vector<SecondaryCategory> &secondaryCategories();
const std::vector<PrimaryCategory> &primaryCategories();
// The first primary category that lists the secondary one, else "general".
QString primaryCategoryOf(const QString &secondaryId);

// The component library's content: per primary category, its secondary
// categories (table order) with the registered types of each.
struct LibrarySection
{
    QString secondaryId;
    std::vector<std::shared_ptr<const GraphicTypeInfo>> types;
};
struct LibraryTab
{
    QString primaryId;
    std::vector<LibrarySection> sections;
    // The first section that holds types, or -1: what the tab opens on.
    int firstFilledSection() const;
};
std::vector<LibraryTab> buildLibraryTree(const GraphicFactory &factory);

// The fallback text of a library icon: the first two characters of the type
// without its hyphens, upper-cased ("tag-value" gives "TA").
QString libraryIconPlaceholder(const QString &type);

} // namespace velmora
