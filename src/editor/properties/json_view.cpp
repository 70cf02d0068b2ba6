/*
 * Shows the page as text and carries edited text back to it. A page change comes in through
 * pageChanged() and reload(); typing, the buttons and the history keys change the editor directly,
 * and each such change ends in textEdited(), which records and parses it. m_loadedText is the text
 * last written out from the page, and comparing the editor with it decides whether a page change
 * may replace what is there. While the view is hidden, m_stale only remembers that it is behind,
 * and showEvent() catches up. apply() goes the other way and then reloads, so that the editor
 * shows what the page made of the text.
 */
#include "editor/properties/json_view.h"

#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "document/page_export_service.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qsciscintilla.h>

#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QToolButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    return b;
}

// Undo and redo are the view's own list, never Scintilla's nor the page's.
enum class HistoryKey { None, Undo, Redo };

// QKeySequence made from a standard key holds only one binding of the platform, so both usual redo
// keys are compared as well and work whichever of them the platform prefers.
HistoryKey historyKey(const QKeyEvent *event)
{
    const QKeyCombination combination = event->keyCombination();
    if (QKeySequence(combination) == QKeySequence(QKeySequence::Undo))
        return HistoryKey::Undo;
    if (QKeySequence(combination) == QKeySequence(QKeySequence::Redo)
        || QKeySequence(combination) == QKeySequence(Qt::CTRL | Qt::Key_Y)
        || QKeySequence(combination) == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))
        return HistoryKey::Redo;
    return HistoryKey::None;
}

// "line 3, column 7: <parser message>"
QString parseProblem(const QString &text, const QJsonParseError &error)
{
    // The parser's offset counts UTF-8 bytes, so line and column are counted in the bytes before
    // it, and a non-ASCII character takes more than one column. With offset 12 and the last
    // newline at byte 9, the column is 12 - 10 + 1 = 3; on the first line lastIndexOf() gives -1
    // and the column is the offset plus one.
    const QByteArray utf8 = text.toUtf8().left(error.offset);
    const int line = int(utf8.count('\n')) + 1;
    const int column = int(error.offset - (utf8.lastIndexOf('\n') + 1)) + 1;
    return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error.errorString());
}

} // namespace

JsonView::JsonView(QWidget *parent) :
    QWidget(parent),
    m_editor(new QsciScintilla(this)),
    m_status(new QLabel(this)),
    m_find(new QLineEdit(this)),
    m_replace(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    const auto add = [&](const QString &name, const QString &key, auto handler) {
        QToolButton *b = button(name, msg(key), this);
        connect(b, &QToolButton::clicked, this, handler);
        tools->addWidget(b);
    };
    add(QStringLiteral("jsonApply"), QStringLiteral("jsonView.apply"), [this] { apply(); });
    add(QStringLiteral("jsonFormat"), QStringLiteral("jsonView.format"), &JsonView::format);
    add(QStringLiteral("jsonUndo"), QStringLiteral("jsonView.undo"), &JsonView::undo);
    add(QStringLiteral("jsonRedo"), QStringLiteral("jsonView.redo"), &JsonView::redo);
    add(QStringLiteral("jsonCopy"), QStringLiteral("jsonView.copy"),
        [this] { QGuiApplication::clipboard()->setText(text()); });
    add(QStringLiteral("jsonExport"), QStringLiteral("jsonView.export"), [this] {
        const QString path = QFileDialog::getSaveFileName(this, msg(QStringLiteral("jsonView.export")),
                                                          QStringLiteral("page.json"), QStringLiteral("JSON (*.json)"));
        // An empty path means the dialog was cancelled, which is not an error.
        if (!path.isEmpty())
            if (Status written = exportTo(path); !written)
                showStatus(written.error(), true);
    });
    tools->addStretch(1);
    layout->addLayout(tools);

    auto *search = new QHBoxLayout;
    m_find->setObjectName(QStringLiteral("jsonFind"));
    m_find->setPlaceholderText(msg(QStringLiteral("jsonView.find")));
    m_replace->setObjectName(QStringLiteral("jsonReplace"));
    m_replace->setPlaceholderText(msg(QStringLiteral("jsonView.replace")));
    search->addWidget(m_find, 1);
    search->addWidget(m_replace, 1);
    QToolButton *next = button(QStringLiteral("jsonFindNext"), msg(QStringLiteral("jsonView.findNext")), this);
    QToolButton *all = button(QStringLiteral("jsonReplaceAll"), msg(QStringLiteral("jsonView.replaceAll")), this);
    search->addWidget(next);
    search->addWidget(all);
    layout->addLayout(search);
    connect(next, &QToolButton::clicked, this, [this] { findNext(m_find->text()); });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(m_find->text()); });
    connect(all, &QToolButton::clicked, this, [this] { replaceAll(m_find->text(), m_replace->text()); });

    m_editor->setObjectName(QStringLiteral("jsonEditor"));
    auto *lexer = new QsciLexerJSON(m_editor);
    lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLexer(lexer);
    m_editor->setUtf8(true);
    m_editor->setMarginLineNumbers(0, true);
    m_editor->setMarginWidth(0, QStringLiteral("00000"));
    m_editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    // Scintilla collects no steps of its own, and its two commands lose their keys, so that
    // m_history stays the only list a key press can move through.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    for (QsciCommand::Command command : {QsciCommand::Undo, QsciCommand::Redo}) {
        if (QsciCommand *bound = m_editor->standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    // The editor has the focus while typing and gets the keys first, so the view has to catch undo
    // and redo ahead of it.
    m_editor->installEventFilter(this);
    layout->addWidget(m_editor, 1);
    m_status->setObjectName(QStringLiteral("jsonStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    // Connected after the editor is set up, so that none of the calls above reach textEdited().
    connect(m_editor, &QsciScintilla::textChanged, this, &JsonView::textEdited);
    // The empty text is entry 0, so the first page loaded becomes entry 1 and can itself be
    // undone.
    m_history.reset(QString());
}

JsonView::~JsonView() = default;

void JsonView::showPage(BasePage *page)
{
    // Taking the current text as the loaded one makes isModified() false, which lets pageChanged()
    // or the next showEvent() reload. With the same page, edits not applied yet hold the reload
    // back.
    if (page != m_page)
        m_loadedText = text(); // a new page replaces the text even when it was edited
    m_page = page;
    pageChanged();
}

void JsonView::pageChanged()
{
    // Set even when the reload below is held back, so that a later show, page change or apply()
    // still brings the text up to date.
    m_stale = true;
    if (isVisible() && !isModified())
        reload();
}

// The first show always loads, since m_stale starts out true; until then no page is written out as
// text.
void JsonView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale && !isModified())
        reload();
}

void JsonView::reload()
{
    m_stale = false;
    // Without a page, or once it has been deleted and the QPointer is null, the editor shows a
    // white page of default size with no graphics.
    const QJsonObject form =
        m_page ? PageExportService::pageForm(*m_page)
               : QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                             {QStringLiteral("page"),
                              QJsonObject{{QStringLiteral("width"), BasePage::DEFAULT_PAGE_WIDTH},
                                          {QStringLiteral("height"), BasePage::DEFAULT_PAGE_HEIGHT},
                                          {QStringLiteral("backgroundColor"), QStringLiteral("#ffffff")}}},
                             {QStringLiteral("graphics"), QJsonArray()}};
    m_loadedText = QString::fromUtf8(PageExportService::toJsonText(form));
    replaceText(m_loadedText);
    m_history.record(m_loadedText);
}

QString JsonView::text() const
{
    return m_editor->text();
}

void JsonView::setText(const QString &text)
{
    m_editor->setText(text);
}

// Compares whole texts instead of keeping a flag: a character typed and deleted again leaves the
// text unmodified, while a mere change of layout by format() counts as an edit.
bool JsonView::isModified() const
{
    return text() != m_loadedText;
}

QString JsonView::statusText() const
{
    return m_status->text();
}

void JsonView::replaceText(const QString &text)
{
    // Keeps textChanged from recording while the text is swapped. After undo() the index stands
    // before the redo entries, and any other text recorded there would cut them off.
    m_replacing = true;
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    m_editor->setText(text);
    // Puts the cursor back at the same line and column, whatever text stands there now.
    m_editor->setCursorPosition(line, index);
    m_replacing = false;
    // Records and checks the final text with the flag off again. After undo() or redo() the index
    // already points at this text, so record() finds it equal and the entries on both sides
    // survive; after a reload with changed text it becomes a new entry.
    textEdited();
}

void JsonView::textEdited()
{
    const QString current = text();
    if (!m_replacing)
        m_history.record(current);
    // Only the JSON syntax is checked here: "[]" is shown as valid, although apply() refuses it
    // for not being an object.
    QJsonParseError error{};
    QJsonDocument::fromJson(current.toUtf8(), &error);
    m_valid = error.error == QJsonParseError::NoError;
    showStatus(m_valid ? msg(QStringLiteral("jsonView.valid")) : parseProblem(current, error), !m_valid);
}

void JsonView::showStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #F44336;") : QString());
}

Status JsonView::apply()
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text().toUtf8(), &error);
    // The checks run in order and the first failure gives the message; the page is reached only by
    // text that parses to an object.
    Status status = error.error != QJsonParseError::NoError ? Status::failure(error.errorString())
                    : !document.isObject()
                        ? Status::failure(QStringLiteral("Invalid JSON format: graphics array is required"))
                        : PageExportService::loadPageFile(m_page, document.object());
    // A refusal returns before the reload, so the typed text stays in the editor and can be
    // corrected.
    if (!status) {
        showStatus(status.error(), true);
        return status;
    }
    // Replaces the typed text with the page's own form, which also ends the modified state. The
    // reload writes the "valid" status through textEdited(), so the applied message has to come
    // after it.
    reload();
    showStatus(msg(QStringLiteral("jsonView.applied")), false);
    return status;
}

void JsonView::format()
{
    const QJsonDocument document = QJsonDocument::fromJson(text().toUtf8());
    // A failed parse gives a null document, so this turns away broken text and a top-level array
    // alike.
    if (!document.isObject())
        return;
    // Set on the editor directly, not through replaceText(), so that textChanged records the new
    // layout and undo() can take it back.
    m_editor->setText(QString::fromUtf8(PageExportService::toJsonText(document.object())));
}

void JsonView::undo()
{
    if (const std::optional<QString> previous = m_history.undo())
        replaceText(*previous);
}

void JsonView::redo()
{
    if (const std::optional<QString> next = m_history.redo())
        replaceText(*next);
}

bool JsonView::findNext(const QString &needle)
{
    // The flags ask for plain text in any case, part words included, wrapping at the end. An empty
    // needle is turned away before the search.
    return !needle.isEmpty() && m_editor->findFirst(needle, false, false, false, true);
}

int JsonView::replaceAll(const QString &needle, const QString &replacement)
{
    if (needle.isEmpty())
        return 0;
    const QString current = text();
    const int count = int(current.count(needle));
    // All replacements go in as one new text, not one by one; without a match the editor and the
    // history stay untouched. Unlike findNext(), matching here depends on case.
    if (count > 0)
        m_editor->setText(QString(current).replace(needle, replacement));
    return count;
}

// Writes the editor's text, not the page, so edits not applied yet are in the file. The text only
// has to be a JSON object; whether it loads as a page is not checked.
Status JsonView::exportTo(const QString &filePath) const
{
    const QJsonDocument document = QJsonDocument::fromJson(text().toUtf8());
    if (!document.isObject())
        return Status::failure(msg(QStringLiteral("jsonView.invalid")));
    return PageExportService::downloadJSON(document.object(), filePath);
}

bool JsonView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it looks for a shortcut. Accepting it claims the key for
    // the editor, so that a window action on the same key does not fire and the key arrives as a
    // KeyPress.
    if (watched == m_editor && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const HistoryKey key = historyKey(static_cast<QKeyEvent *>(event));
        if (key != HistoryKey::None) {
            event->accept();
            // One press passes here as both events, so only the KeyPress moves the history;
            // otherwise each press could take two steps. Returning true keeps both from the
            // editor.
            if (event->type() == QEvent::KeyPress)
                key == HistoryKey::Undo ? undo() : redo();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
