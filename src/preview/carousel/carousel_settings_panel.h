#pragma once

#include "preview/carousel/carousel_config.h"
#include "preview/carousel/carousel_manager.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// The carousel settings over a dimmed copy of the preview: edits a copy of the
// configuration and hands it back on save. A click beside the panel, Escape
// or Cancel closes it without saving.
class CarouselSettingsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CarouselSettingsPanel(QWidget *overlayParent);

    // Shows the panel with a copy of `config`; `pages` are every page of the project.
    void open(const CarouselConfig &config, const QList<CarouselPageRef> &pages);
    void save();
    void dismiss();

    const CarouselConfig &draft() const { return m_draft; }
    QCheckBox *allPagesBox() const { return m_allPages; }
    QList<QCheckBox *> pageBoxes() const { return m_pageBoxes; }
    QPushButton *saveButton() const { return m_save; }
    QWidget *panel() const;

signals:
    void saved(const CarouselConfig &config);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildIntervalRow();
    QWidget *buildTransitionRow();
    void rebuildPageBoxes();
    void setAllPages(bool all);
    void collectPageIds();
    void refreshPagesArea();
    void retranslate();

    QFrame *m_frame;
    QLabel *m_title;
    QCheckBox *m_enabled;
    QLabel *m_intervalLabel;
    QButtonGroup *m_intervals;
    QLabel *m_pagesLabel;
    QCheckBox *m_allPages;
    QWidget *m_pageArea;
    QWidget *m_pageScroll = nullptr;
    QVBoxLayout *m_pageLayout;
    QLabel *m_noPageHint;
    QLabel *m_transitionLabel;
    QButtonGroup *m_transitions;
    QCheckBox *m_loop;
    QCheckBox *m_autoStart;
    QCheckBox *m_showSinglePage;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QList<QCheckBox *> m_pageBoxes;
    QList<CarouselPageRef> m_pages;
    CarouselConfig m_draft;
};

} // namespace velmora
