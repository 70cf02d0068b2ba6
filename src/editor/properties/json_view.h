#pragma once

#include "core/base/result.h"
#include "editor/properties/json_text_history.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QsciScintilla;

namespace velmora {

class BasePage;

// The page as JSON text (the page form of a page file) in a code editor with its own undo list,
// validation on every input, search and replace, formatting, copy and export. Apply loads the text
// over the page; text that is not a page is refused with the reason and changes nothing.
class JsonView : public QWidget
{
    Q_OBJECT
public:
    explicit JsonView(QWidget *parent = nullptr);
    ~JsonView() override;

    // Shown again when the page changes, unless the text holds edits not applied yet.
    void showPage(BasePage *page);
    void pageChanged();

    QString text() const;
    // As if typed: recorded in the undo list and validated.
    void setText(const QString &text);
    bool isValid() const { return m_valid; }
    QString statusText() const;
    bool isModified() const;
    Status apply();
    // Re-indents text that parses; anything else is left as it is.
    void format();
    void undo();
    void redo();
    const JsonTextHistory &history() const { return m_history; }
    // Next match after the cursor, wrapping; false when none.
    bool findNext(const QString &needle);
    int replaceAll(const QString &needle, const QString &replacement);
    Status exportTo(const QString &filePath) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void textEdited();
    void showStatus(const QString &text, bool error);
    void replaceText(const QString &text);

    QsciScintilla *m_editor;
    QLabel *m_status;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QPointer<BasePage> m_page;
    JsonTextHistory m_history;
    QString m_loadedText;
    bool m_stale = true;
    bool m_valid = true;
    bool m_replacing = false;
};

} // namespace velmora
