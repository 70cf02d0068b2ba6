/*
 * Catches the canvas's context-menu event, builds a menu for the state at that moment and routes
 * the chosen entry to the selection commands or to an export. File exports share one path: a
 * method gathers the data and a suggested name, save() asks where to write, then calls back for
 * the bytes once the file extension is known. Failed exports end in an error dialog, successful
 * ones in a status text if a status callback was given.
 */
#include "editor/workspace/canvas_context_menu.h"

#include "core/draw/graphic_painter.h"
#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "core/page/page_zorder.h"
#include "document/editor_session.h"
#include "document/graphics_export.h"
#include "document/page_export_service.h"
#include "editor/workspace/dialog_service.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QSaveFile>
#include <QWidget>

namespace velmora {
namespace {

// QMenu shows the text after a tab in its shortcut column. This is display only: no shortcut is
// set on the action, so a hint alone makes no key work.
QString hinted(const char *icon, const QString &label, const char *hint = nullptr)
{
    const QString text = QString::fromUtf8(icon) + QLatin1Char(' ') + label;
    return hint ? text + QLatin1Char('\t') + QLatin1String(hint) : text;
}

QString fixed(const char *text)
{
    return QString::fromUtf8(text);
}

QString nowMs()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// Hands a failed rendering's error on unchanged so that the caller can report it; otherwise the
// outcome is whatever the encoder returns.
Result<QByteArray> asPng(const Result<QImage> &image)
{
    if (!image)
        return Result<QByteArray>::failure(image.error());
    return graphics_export::png(image.value());
}

} // namespace

// The canvas is the QObject parent, so this object is destroyed along with it. The session and the
// dialog service are held by reference and must outlive it. showStatus may be empty and is tested
// before it is called.
CanvasContextMenu::CanvasContextMenu(EditorSession &session, DialogService &dialogs, QWidget &canvas,
                                     ShowStatus showStatus) :
    QObject(&canvas),
    m_session(session),
    m_dialogs(dialogs),
    m_canvas(canvas),
    m_showStatus(std::move(showStatus)),
    m_commands(session)
{
    m_canvas.installEventFilter(this);
}

// Returning true ends the event here. Without an edit state there is nothing to build a menu for,
// and the event goes on to the canvas.
bool CanvasContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_canvas || event->type() != QEvent::ContextMenu || !m_commands.editState())
        return false;
    QMenu *menu = build(&m_canvas);
    // popup() returns while the menu is still open, so the menu has to live on the heap. Without
    // this attribute each right click would leave another menu behind until the canvas itself is
    // destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
    return true;
}

QMenu *CanvasContextMenu::build(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("canvasContextMenu"));
    // The two menus exclude each other: page exports are not offered while something is selected.
    if (!m_commands.selectedIds().isEmpty()) {
        addSelectionEntries(*menu);
        return menu;
    }
    // Pasting needs both an editable page and something to paste. The exports below read the page
    // and stay enabled without either.
    menu->addAction(hinted("📋", fixed("粘贴"), "Ctrl+V"), this, [this] { m_commands.paste(); })
        ->setEnabled(m_commands.editablePage() != nullptr && m_commands.canPaste());
    menu->addSeparator();
    menu->addAction(hinted("📤", fixed("导出场景数据")), this, &CanvasContextMenu::exportSceneData);
    menu->addAction(hinted("📤", fixed("导出场景")), this, &CanvasContextMenu::exportSceneImage);
    return menu;
}

// Needs a non-null editState(), which eventFilter() checks before building. The values read here
// shape the labels and entries; the commands themselves run later, when an entry is chosen.
void CanvasContextMenu::addSelectionEntries(QMenu &menu)
{
    const std::vector<GraphicPtr> selected = m_commands.editState()->selectedGraphics();
    const GraphicPtr first = selected.empty() ? nullptr : selected.front();
    const bool several = m_commands.selectedIds().size() > 1;
    const bool inGroup = m_commands.selectionInGroup();
    // Turns a page_zorder function into a slot. The inner lambda copies the function pointer,
    // because it is called long after this method has returned and a captured reference would
    // dangle.
    const auto restack = [this](void (*operation)(BasePage &, const QString &)) {
        return [this, operation] { m_commands.restackFirst(operation); };
    };
    // A read-only page keeps what only reads it: copying and exporting.
    const bool editable = m_commands.editablePage() != nullptr;
    // Wraps the entries that change the page. A new changing entry added without it would stay
    // enabled on a read-only page.
    const auto edits = [editable](QAction *action) { action->setEnabled(editable); };

    menu.addAction(hinted("📋", fixed("复制"), "Ctrl+C"), this, [this] { m_commands.copy(); });
    edits(menu.addAction(hinted("📋", fixed("粘贴"), "Ctrl+V"), this, [this] { m_commands.paste(); }));
    menu.addSeparator();
    edits(menu.addAction(hinted("⬆️", fixed("置顶"), "Ctrl+Shift+↑"), this, restack(&page_zorder::bringToFront)));
    edits(menu.addAction(hinted("⬇️", fixed("置底"), "Ctrl+Shift+↓"), this, restack(&page_zorder::sendToBack)));
    edits(menu.addAction(hinted("↗️", fixed("上移一层"), "Ctrl+↑"), this, restack(&page_zorder::bringForward)));
    edits(menu.addAction(hinted("↘️", fixed("下移一层"), "Ctrl+↓"), this, restack(&page_zorder::sendBackward)));
    menu.addSeparator();
    edits(menu.addAction(hinted("🗑️", fixed("删除图层"), "Delete"), this, &CanvasContextMenu::confirmDelete));
    edits(menu.addAction(hinted("📋", fixed("创建副本"), "Ctrl+D"), this, [this] { m_commands.duplicate(); }));
    if (several)
        edits(menu.addAction(hinted("🔗", fixed("组合"), "Ctrl+G"), this, [this] { m_commands.group(); }));
    if (inGroup)
        edits(menu.addAction(hinted("🔗", fixed("取消组合"), "Ctrl+Shift+G"), this, [this] { m_commands.ungroup(); }));
    // addMenu() returns the submenu's own action, so disabling that one action shuts off the whole
    // submenu.
    if (several)
        edits(menu.addMenu(arrangeMenu(menu)));
    // Closes the optional block. Without the condition, a single ungrouped graphic would get two
    // separators in a row.
    if (several || inGroup)
        menu.addSeparator();
    // The first selected graphic decides the wording for all: if it is locked and the second is
    // not, the entry offers unlocking. When no graphic is found, the fallbacks are unlocked and
    // visible, which gives the lock and hide entries.
    const bool locked = first && first->getLocked();
    const bool visible = !first || first->getVisible();
    edits(menu.addAction(locked ? hinted("🔓", fixed("解锁图层"), "Shift+Ctrl+L")
                                : hinted("🔒", fixed("锁定图层"), "Shift+Ctrl+L"),
                         this, [this] { m_commands.toggleLock(); }));
    edits(menu.addAction(visible ? hinted("👁️", fixed("隐藏图层"), "Shift+Ctrl+H")
                                 : hinted("👁️‍🗨️", fixed("显示图层"), "Shift+Ctrl+H"),
                         this, [this] { m_commands.toggleVisibility(); }));
    menu.addSeparator();
    menu.addAction(hinted("📤", fixed("导出图层数据")), this, &CanvasContextMenu::exportGraphicData);
    QAction *image = menu.addAction(hinted("🖼️", msg(QStringLiteral("editor.exportImage"))), this,
                                    &CanvasContextMenu::exportSelectionImage);
    image->setToolTip(msg(QStringLiteral("editor.exportImageHint")));
    QAction *clip = menu.addAction(hinted("📋", msg(QStringLiteral("editor.copyImageToClipboard"))), this,
                                   &CanvasContextMenu::copySelectionImage);
    clip->setToolTip(msg(QStringLiteral("editor.copyImageToClipboardHint")));
    // QMenu does not show action tooltips by default, so the two hints set above would never
    // appear without this.
    menu.setToolTipsVisible(true);
}

// The parent menu owns the submenu and frees it. Each word in the loops serves twice, as the end
// of a message key and as the command's argument: "width" gives contextMenu.matchSize.width and
// matchSize("width"). A new word therefore needs both a message and support in the command. The
// lambdas keep bare pointers, which works because string literals last as long as the program.
QMenu *CanvasContextMenu::arrangeMenu(QMenu &parent)
{
    auto *arrange = new QMenu(hinted("📐", msg(QStringLiteral("contextMenu.arrange"))), &parent);
    arrange->setObjectName(QStringLiteral("arrangeMenu"));
    for (const char *dimension : {"width", "height", "size"})
        arrange->addAction(msg(QStringLiteral("contextMenu.matchSize.") + QLatin1String(dimension)), this,
                           [this, dimension] { m_commands.matchSize(QLatin1String(dimension)); });
    arrange->addSeparator();
    for (const char *direction : {"horizontal", "vertical"})
        arrange->addAction(msg(QStringLiteral("contextMenu.spacing.") + QLatin1String(direction)), this,
                           [this, direction] { askSpacing(QLatin1String(direction)); });
    arrange->addSeparator();
    for (const char *layout : {"grid", "flow", "circle"})
        arrange->addAction(msg(QStringLiteral("contextMenu.layout.") + QLatin1String(layout)), this,
                           [this, layout] { m_commands.autoLayout(QLatin1String(layout)); });
    return arrange;
}

void CanvasContextMenu::askSpacing(const QString &direction)
{
    const std::optional<QString> answer =
        m_dialogs.showPrompt(msg(QStringLiteral("contextMenu.spacing.title")),
                             msg(QStringLiteral("contextMenu.spacing.prompt")), QStringLiteral("20"), QString());
    if (!answer)
        return;
    bool ok = false;
    const double spacing = answer->trimmed().toDouble(&ok);
    // Both limits are allowed: 0 and 10000 go through, while -1 and 10001 bring up the error and
    // change nothing.
    if (!ok || spacing < 0 || spacing > 10000) {
        m_dialogs.showError(msg(QStringLiteral("contextMenu.spacing.invalid")));
        return;
    }
    m_commands.adjustSpacing(spacing, direction);
}

void CanvasContextMenu::confirmDelete()
{
    if (m_dialogs.showConfirm(msg(QStringLiteral("messageBox.confirm")), msg(QStringLiteral("editor.confirmDelete"))))
        m_commands.deleteSelection();
}

// The callback runs before this method returns, so callers may capture their locals by reference.
// The bytes are produced before the file is opened, so a failed rendering touches no file.
bool CanvasContextMenu::save(const QString &suggestedName, const std::function<Result<QByteArray>(bool svg)> &content)
{
    const std::optional<QString> path = m_dialogs.chooseSaveFile(msg(QStringLiteral("editorTools.export")),
                                                                 graphics_export::safeFileName(suggestedName));
    if (!path)
        return false;
    // "plan.SVG" passes true and "plan.png" false; any other ending also counts as not SVG. The
    // JSON exports ignore the flag.
    const Result<QByteArray> bytes = content(path->endsWith(QLatin1String(".svg"), Qt::CaseInsensitive));
    if (!bytes) {
        reportFailure(bytes.error());
        return false;
    }
    // QSaveFile writes to a temporary file that commit() puts in place, so a failure leaves an
    // existing file as it was. The order of the tests matters: write() needs the open file, and a
    // short write must keep commit() from running.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.value()) != bytes.value().size() || !file.commit()) {
        m_dialogs.showError(msg(QStringLiteral("editor.exportWriteFailed")) + QStringLiteral(": ")
                            + file.errorString());
        return false;
    }
    if (m_showStatus)
        m_showStatus(msg(QStringLiteral("graphic.exportSuccess")));
    return true;
}

// Takes a message key, not finished text. A text containing {max} gets the side limit filled in;
// one without it is shown unchanged.
void CanvasContextMenu::reportFailure(const QString &messageKey)
{
    QString text = msg(messageKey);
    text.replace(QStringLiteral("{max}"), QString::number(graphics_export::MAX_SIDE));
    m_dialogs.showError(text);
}

void CanvasContextMenu::exportGraphicData()
{
    const PageEditState *edit = m_commands.editState();
    const std::vector<GraphicPtr> selected = edit ? edit->selectedGraphics() : std::vector<GraphicPtr>();
    if (selected.empty())
        return;
    // With several graphics selected, only the first is written, so the file name carries a single
    // id.
    const GraphicPtr graphic = selected.front();
    save(QStringLiteral("graphic-%1.json").arg(graphic->id()),
         [&](bool) { return Result<QByteArray>(PageExportService::toJsonText(graphic->toJSON())); });
}

void CanvasContextMenu::exportSceneData()
{
    const BasePage *page = m_session.pages().currentPage();
    if (!page)
        return;
    // Exporting before the file dialog opens means an error appears without the user having chosen
    // a file first.
    const Result<QJsonObject> record = PageExportService(m_session.pages()).exportPage();
    if (!record) {
        m_dialogs.showError(record.error());
        return;
    }
    // A page without a name is suggested as "scene". The date is in UTC, so around midnight it can
    // differ from the local day.
    const QString name = page->name().isEmpty() ? QStringLiteral("scene") : page->name();
    save(name + QLatin1Char('_') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"))
             + QStringLiteral(".json"),
         [&](bool) { return Result<QByteArray>(PageExportService::toJsonText(record.value())); });
}

void CanvasContextMenu::exportSceneImage()
{
    const BasePage *page = m_session.pages().currentPage();
    if (!page)
        return;
    const GraphicPainter painter;
    // The format is unknown until the dialog returns, so the lambda holds both renderings and runs
    // the one the flag asks for. The .png ending is just the suggestion.
    save(QStringLiteral("scene_") + nowMs() + QStringLiteral(".png"), [&](bool svg) {
        return svg ? graphics_export::pageSvg(*page, painter) : asPng(graphics_export::pageImage(*page, painter));
    });
}

void CanvasContextMenu::exportSelectionImage()
{
    const PageEditState *edit = m_commands.editState();
    const std::vector<GraphicPtr> selected = edit ? edit->selectedGraphics() : std::vector<GraphicPtr>();
    if (selected.empty())
        return;
    // Three graphics give "graphics-3", a single one "graphic-" and its id. The milliseconds added
    // below keep the names of repeated exports apart.
    const QString name = selected.size() > 1 ? QStringLiteral("graphics-%1").arg(selected.size())
                                             : QStringLiteral("graphic-%1").arg(selected.front()->id());
    const GraphicPainter painter;
    save(name + QLatin1Char('-') + nowMs() + QStringLiteral(".png"), [&](bool svg) {
        return svg ? graphics_export::selectionSvg(selected, painter)
                   : asPng(graphics_export::selectionImage(selected, painter));
    });
}

void CanvasContextMenu::copySelectionImage()
{
    const PageEditState *edit = m_commands.editState();
    if (!edit)
        return;
    // Rendering comes before the clipboard is touched, so after a failure it still holds its
    // earlier content.
    const Result<QImage> image = graphics_export::selectionImage(edit->selectedGraphics(), GraphicPainter());
    if (!image) {
        reportFailure(image.error());
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        reportFailure(QStringLiteral("editor.copyImageToClipboardFailed"));
        return;
    }
    clipboard->setImage(image.value());
    if (m_showStatus)
        m_showStatus(msg(QStringLiteral("editor.copyImageToClipboardSuccess")));
}

} // namespace velmora
