#pragma once

#include "core/graphics/base_graphic.h"
#include "core/page/page_selection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

class BasePage;
struct PageChange;

// What one editor window has picked on one page: the selected graphics in
// selection order and the group being edited from inside. Editor state only:
// never saved and never part of the page's history. It follows the page, so
// graphics and groups that an edit or an undo took away drop out of it.
class PageEditState : public QObject
{
    Q_OBJECT
public:
    explicit PageEditState(BasePage &page, QObject *parent = nullptr);

    BasePage &page() const { return m_page; }

    // Selection.
    const PageSelection &selection() const { return m_selection; }
    QString selectedGraphicId() const { return m_selection.primary(); }
    QStringList selectedGraphicIds() const { return m_selection.ids(); }
    // In selection order.
    std::vector<GraphicPtr> selectedGraphics() const;
    // A pick: a member of a group picks its whole group, except while editing inside a group.
    // An empty id picks nothing.
    void selectGraphic(const QString &id);
    void selectMultipleGraphics(const QStringList &ids);
    void addToSelection(const QString &id);
    void removeFromSelection(const QString &id);
    void toggleSelection(const QString &id);
    void clearSelection();
    void selectGroupMembers(const QString &groupId);
    // Removes the selected graphics as one history entry.
    void deleteSelectedGraphics();
    // Group operations of the page that leave the graphics they touched selected.
    std::optional<QJsonObject> groupGraphics(const QStringList &ids, const QString &name = {});
    void ungroupGraphic(const QString &groupId);
    bool removeFromGroup(const QString &graphicId);

    // Group editing.
    bool groupEditModeActive() const { return !m_editedGroupId.isEmpty(); }
    QString groupEditModeGroupId() const { return m_editedGroupId; }
    void enterGroupEditMode(const QString &groupId);
    void exitGroupEditMode();
    void toggleGroupEditMode(const QString &groupId = {});

signals:
    void selectionChanged(const SelectionChange &change);
    // Entering announces the group; leaving an empty id.
    void groupEditModeChanged(const QString &groupId, bool active);

private:
    void follow(const PageChange &change);
    void announce(const QStringList &oldIds, std::optional<QString> picked = {}, const QString &oldPrimary = {},
                  bool cleared = false);

    BasePage &m_page;
    PageSelection m_selection;
    QString m_editedGroupId;
};

} // namespace velmora
