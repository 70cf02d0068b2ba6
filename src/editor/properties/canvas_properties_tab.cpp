/*
 * Builds the panel for a page's own settings and, once a config store is given, the editor's
 * display settings. showPage() copies the page's values into a record and refreshes the bound
 * fields from it, while the clear buttons and image loading write through writeProperty() and the
 * shared committer. Display choices take a separate path: the combos write to the ConfigStore, and
 * its change signal brings the result back through showConfig().
 */
#include "editor/properties/canvas_properties_tab.h"

#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "editor/properties/color_field.h"
#include "editor/properties/property_committer.h"
#include "editor/properties/property_group.h"
#include "editor/properties/record_field_binder.h"
#include "stores/config_store.h"

#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The page properties that showPage() copies into the binder's record. A field added in the
// constructor needs its key here too, or the record would lack the page's value for it.
const QStringList PAGE_KEYS{QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("backgroundColor"),
                            QStringLiteral("backgroundImage"), QStringLiteral("fitMode")};

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

CanvasPropertiesTab::CanvasPropertiesTab(PropertyCommitter &committer, QWidget *parent) :
    QWidget(parent),
    m_committer(committer),
    m_binder(new RecordFieldBinder(committer, this)),
    m_imageState(new QLabel(this)),
    m_error(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *size = new PropertyGroup(QStringLiteral("canvasSize"), msg(QStringLiteral("canvasProperties.canvasSize")),
                                   true, this);
    const RecordFieldBinder::NumberRange side{MIN_PAGE_SIDE, 100000, 10, 0};
    size->addRow(msg(QStringLiteral("canvasProperties.width")),
                 m_binder->number(QStringLiteral("width"), BasePage::DEFAULT_PAGE_WIDTH, side, size));
    size->addRow(msg(QStringLiteral("canvasProperties.height")),
                 m_binder->number(QStringLiteral("height"), BasePage::DEFAULT_PAGE_HEIGHT, side, size));
    layout->addWidget(size);

    auto *background = new PropertyGroup(QStringLiteral("canvasBackground"),
                                         msg(QStringLiteral("canvasProperties.background")), true, this);
    auto *colorRow = new QWidget(background);
    auto *colorLayout = new QHBoxLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(m_binder->color(QStringLiteral("backgroundColor"), QStringLiteral("#ffffff"), colorRow), 1);
    auto *clearColor = button(QStringLiteral("clearColor"), msg(QStringLiteral("canvasProperties.clearColor")),
                              colorRow);
    colorLayout->addWidget(clearColor);
    background->addRow(msg(QStringLiteral("canvasProperties.backgroundColor")), colorRow);

    auto *imageRow = new QWidget(background);
    auto *imageLayout = new QHBoxLayout(imageRow);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    m_imageState->setObjectName(QStringLiteral("backgroundImageState"));
    // Created as a child of the tab in the initializer list, and moved here into the row that
    // shows it.
    m_imageState->setParent(imageRow);
    imageLayout->addWidget(m_imageState, 1);
    auto *upload = button(QStringLiteral("uploadBackground"), msg(QStringLiteral("canvasProperties.upload")), imageRow);
    auto *clearImage = button(QStringLiteral("clearBackground"),
                              msg(QStringLiteral("canvasProperties.clearBackground")), imageRow);
    imageLayout->addWidget(upload);
    imageLayout->addWidget(clearImage);
    background->addRow(msg(QStringLiteral("canvasProperties.backgroundImage")), imageRow);
    m_error->setObjectName(QStringLiteral("canvasError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #F44336;"));
    m_error->hide();
    background->addRow(m_error);
    layout->addWidget(background);

    auto *view = new PropertyGroup(QStringLiteral("canvasView"), msg(QStringLiteral("canvasProperties.viewport")), true,
                                   this);
    view->addRow(msg(QStringLiteral("canvasProperties.fitMode")),
                 m_binder->choice(QStringLiteral("fitMode"), QStringLiteral("auto"),
                                  {QStringLiteral("auto"), QStringLiteral("contain"), QStringLiteral("fitWidth"),
                                   QStringLiteral("fitHeight"), QStringLiteral("stretch")},
                                  {}, view));
    layout->addWidget(view);
    layout->addStretch(1);

    connect(clearColor, &QPushButton::clicked, this,
            [this] { writeProperty(QStringLiteral("backgroundColor"), QString()); });
    // Clearing writes null for the image but an empty string for the colour. The refresh handler
    // reads that null as an empty string and shows the "no image" text.
    connect(clearImage, &QPushButton::clicked, this,
            [this] { writeProperty(QStringLiteral("backgroundImage"), QJsonValue::Null); });
    connect(upload, &QPushButton::clicked, this, &CanvasPropertiesTab::chooseBackgroundImage);
    // The image has no bound field, so its label is set along with the binder's refresh. A data
    // URL is replaced by a short text because it can run to millions of characters; other values
    // are shown as they stand.
    m_binder->onRefresh([this] {
        const QString image = m_binder->record().value(QLatin1String("backgroundImage")).toString();
        m_imageState->setText(image.isEmpty()              ? msg(QStringLiteral("canvasProperties.noImage"))
                              : image.startsWith(u"data:") ? msg(QStringLiteral("canvasProperties.embeddedImage"))
                                                           : image);
    });
    // Nothing can be edited until showPage() gets a page. This also covers the display group that
    // setConfig() adds, since it is a child of this tab.
    setEnabled(false);
}

void CanvasPropertiesTab::showPage(BasePage *page)
{
    m_page = page;
    setEnabled(page != nullptr);
    QJsonObject record;
    if (page) {
        for (const QString &key : PAGE_KEYS) {
            // A key the page has no value for stays out of the record, so "not set" remains
            // different from a stored null. The record is a copy taken now; this class does not
            // listen to the page itself.
            if (const QJsonValue value = page->property(key); !value.isUndefined())
                record.insert(key, value);
        }
    }
    // Runs without a page as well: the empty record then replaces the values of the page shown
    // before.
    m_binder->refresh(record);
}

QString CanvasPropertiesTab::errorText() const
{
    // The label keeps its text after it is hidden, so visibility decides. The result is empty
    // after a successful load, and also while the tab is not on screen.
    return m_error->isVisible() ? m_error->text() : QString();
}

Status CanvasPropertiesTab::loadBackgroundImage(const QString &filePath)
{
    // Shows the message and returns the same text as the failure, so the user and the caller get
    // the same reason.
    const auto refuse = [this](const QString &key) {
        m_error->setText(msg(key));
        m_error->show();
        return Status::failure(m_error->text());
    };
    QFile file(filePath);
    // Refuses a large file before reading any of it. A missing file has size 0, passes this check
    // and is refused by open() instead.
    if (file.size() > MAX_BACKGROUND_BYTES)
        return refuse(QStringLiteral("canvasProperties.errorMessages.fileSizeError"));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("canvasProperties.errorMessages.fileTypeError"));
    // Reads one byte past the limit: 10485760 bytes are accepted, while getting 10485761 proves
    // the file is too big, even if it grew after the first check or its size was not known.
    const QByteArray bytes = file.read(MAX_BACKGROUND_BYTES + 1);
    if (bytes.size() > MAX_BACKGROUND_BYTES)
        return refuse(QStringLiteral("canvasProperties.errorMessages.fileSizeError"));
    // The content decides, not the file name.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Detects the format from the bytes. Unrecognised content gives an empty name, which the table
    // refuses along with formats it does not list.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    static const QHash<QByteArray, QString> mimeTypes{{"png", QStringLiteral("image/png")},
                                                      {"jpeg", QStringLiteral("image/jpeg")},
                                                      {"gif", QStringLiteral("image/gif")}};
    if (!mimeTypes.contains(format))
        return refuse(QStringLiteral("canvasProperties.errorMessages.fileTypeError"));
    m_error->hide();
    // Base64 turns three bytes into four characters, so a file at the limit adds 13981016
    // characters to the page, plus the short prefix.
    writeProperty(
        QStringLiteral("backgroundImage"),
        QStringLiteral("data:%1;base64,%2").arg(mimeTypes.value(format), QString::fromLatin1(bytes.toBase64())));
    return {};
}

void CanvasPropertiesTab::chooseBackgroundImage()
{
    const QString path = QFileDialog::getOpenFileName(this, msg(QStringLiteral("canvasProperties.backgroundImage")),
                                                      QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.gif)"));
    // An empty path means the dialog was cancelled. The returned status can be dropped because a
    // refusal is already shown in the error label.
    if (!path.isEmpty())
        loadBackgroundImage(path);
}

void CanvasPropertiesTab::setConfig(ConfigStore *config)
{
    // While a store is set, later calls return here, so the display group is not added a second
    // time.
    if (m_config || !config)
        return;
    m_config = config;
    auto *display = new PropertyGroup(QStringLiteral("canvasDisplay"), msg(QStringLiteral("canvasProperties.display")),
                                      true, this);
    m_renderer = new QComboBox(display);
    m_renderer->setObjectName(QStringLiteral("renderMode"));
    // The translated name is only for display. The mode string goes along as item data, and that
    // is what is stored and looked up.
    for (const char *mode : {"canvas", "layer", "svg", "webgl"})
        m_renderer->addItem(msg(QLatin1String("canvasProperties.renderers.") + QLatin1String(mode)),
                            QLatin1String(mode));
    m_selection = new QComboBox(display);
    m_selection->setObjectName(QStringLiteral("selectionDrawing"));
    // The order matters: showConfig() selects by position, 0 for false and 1 for true.
    m_selection->addItem(msg(QStringLiteral("canvasProperties.selectionDom")), false);
    m_selection->addItem(msg(QStringLiteral("canvasProperties.selectionCanvas")), true);
    m_notice = new QLabel(display);
    m_notice->setObjectName(QStringLiteral("rendererNotice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    display->addRow(msg(QStringLiteral("canvasProperties.renderer")), m_renderer);
    display->addRow(msg(QStringLiteral("canvasProperties.selectionDrawing")), m_selection);
    display->addRow(m_notice);
    // Before the stretch that closes the layout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->count() - 1, display);
    // activated fires for a choice made by the user, not for setCurrentIndex(), so showConfig()
    // can update the combos without writing the settings back.
    connect(m_renderer, &QComboBox::activated, this, [this](int index) {
        if (m_config
            && m_config->updateCanvasConfig({{QStringLiteral("renderMode"), m_renderer->itemData(index).toString()}})) {
            m_notice->setText(
                msg(QStringLiteral("canvasProperties.rendererSwitched")).arg(m_renderer->itemText(index)));
            m_notice->show();
        }
    });
    connect(m_selection, &QComboBox::activated, this, [this](int index) {
        if (m_config)
            m_config->updateCanvasConfig(
                {{QStringLiteral("useCanvasSelection"), m_selection->itemData(index).toBool()}});
    });
    connect(config, &ConfigStore::configChanged, this, &CanvasPropertiesTab::showConfig);
    // The signal reports later changes only, so the present settings are loaded once here.
    showConfig();
}

void CanvasPropertiesTab::showConfig()
{
    if (!m_config)
        return;
    const QJsonObject canvas = m_config->canvas();
    // Without a stored mode "canvas" is selected. For a mode not in the list findData() gives -1,
    // which leaves the combo without a selection.
    m_renderer->setCurrentIndex(
        m_renderer->findData(canvas.value(QLatin1String("renderMode")).toString(QStringLiteral("canvas"))));
    m_selection->setCurrentIndex(canvas.value(QLatin1String("useCanvasSelection")).toBool() ? 1 : 0);
}

void CanvasPropertiesTab::writeProperty(const QString &key, const QJsonValue &value)
{
    // With no page, or one destroyed since, nothing is staged.
    if (!m_page)
        return;
    m_committer.stage(key, value);
    m_committer.flush();
}

} // namespace velmora
