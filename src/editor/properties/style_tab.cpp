/*
 * Shows the properties of one graphic as a form and passes the edits to the committer.
 * showGraphic() is the entry point: it keeps the current form, brings back a parked one or builds
 * a new one, depending on the graphic's type, and then refreshes the form's binder with the
 * graphic's record. Each form has its own binder, so fields and refreshers live and die together.
 * Field edits are staged through the binder, while adding or removing a custom property commits at
 * once. Handlers work on m_form, the form on screen, which must therefore be set before any of
 * them runs.
 */
#include "editor/properties/style_tab.h"

#include "core/i18n/message_catalog.h"
#include "editor/properties/property_committer.h"
#include "editor/properties/property_group.h"
#include "editor/properties/record_field_binder.h"

#include <QClipboard>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The new box becomes the parent of the widgets, whatever parent they had, so deleting a row
// deletes its contents too. Null entries are not allowed.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets) {
        widget->setParent(box);
        layout->addWidget(widget);
    }
    return box;
}

QToolButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    return b;
}

} // namespace

StyleTab::StyleTab(PropertyCommitter &committer, const ConfigTemplateManager &templates, QWidget *parent) :
    QWidget(parent),
    m_committer(committer),
    m_templates(templates),
    m_scroll(new QScrollArea(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form takes the width of the view; as there is no horizontal scroll bar, its fields have
    // to shrink to fit.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);
}

StyleTab::~StyleTab()
{
    // Parked forms have no parent, so Qt would not delete them. The form on screen belongs to the
    // scroll area and goes with it.
    for (auto &[type, form] : m_parked)
        delete form.content;
}

// Decides whether build() adds the text group. The match is exact and case-sensitive.
bool StyleTab::isTextRelevant(const QString &type)
{
    // The text types of the built-in catalogue ("textbox", "naive-button") besides the usual names.
    static const QStringList types{QStringLiteral("label"),    QStringLiteral("text"),
                                   QStringLiteral("button"),   QStringLiteral("input-text"),
                                   QStringLiteral("textarea"), QStringLiteral("link"),
                                   QStringLiteral("textbox"),  QStringLiteral("naive-button")};
    return types.contains(type);
}

// Adds the animation, which the graphic keeps apart from its configuration, so that one binder can
// reach both by path. It replaces any "animation" entry of the configuration; without an animation
// the configuration is used as it is.
QJsonObject StyleTab::shownRecord(const BaseGraphic &graphic)
{
    QJsonObject record = graphic.config();
    if (graphic.animation())
        record.insert(QStringLiteral("animation"), *graphic.animation());
    return record;
}

// std::fmod keeps the sign, so the result lies strictly between -360 and 360 and fits the rotation
// field: 270 + 90 gives 0, 350 + 90 gives 80, and -300 - 90 gives -30.
double StyleTab::turned(double rotation, double delta)
{
    return std::fmod(rotation + delta, 360.0);
}

void StyleTab::showGraphic(const GraphicPtr &graphic)
{
    if (!graphic) {
        m_graphicId.clear();
        // Parking files the form under m_type, so the type may be cleared only afterwards.
        parkForm();
        m_type.clear();
        return;
    }
    // Another graphic of the same type keeps the form but releases the aspect lock, because the
    // ratio was taken from the previous graphic. Showing the same graphic again, as after a
    // change, keeps the lock.
    const bool another = graphic->id() != m_graphicId;
    m_graphicId = graphic->id();
    if (graphic->type() != m_type || !m_form.content)
        showFormFor(*graphic);
    else if (another && m_form.aspect)
        m_form.aspect->setChecked(false);
    // Comes last, when the form for this type is certain to exist.
    m_form.binder->refresh(shownRecord(*graphic));
}

// Deletes the shown form and the parked ones, so the next showGraphic() with a graphic builds from
// scratch. The deletion is immediate: a handler of a widget inside a form must not call this.
void StyleTab::forgetForms()
{
    for (auto &[type, form] : m_parked)
        delete form.content;
    m_parked.clear();
    delete m_scroll->takeWidget();
    // Drops the pointers to the fields deleted with the form.
    m_form = {};
    m_type.clear();
}

void StyleTab::showFormFor(const BaseGraphic &graphic)
{
    // Must run before m_type changes, or the old form would be filed under the new type.
    parkForm();
    m_type = graphic.type();
    m_aspectLocked = false;
    const auto parked = std::find_if(m_parked.begin(), m_parked.end(),
                                     [&](const auto &entry) { return entry.first == m_type; });
    if (parked != m_parked.end()) {
        m_form = parked->second;
        // A form is either parked or shown, never both; a leftover entry would lead to it being
        // deleted twice.
        m_parked.erase(parked);
        // The form may have been parked with the lock on. Unchecking runs the toggled handler,
        // which also restores the button's text.
        if (m_form.aspect)
            m_form.aspect->setChecked(false);
    } else {
        build(graphic);
    }
    // The scroll area takes ownership. It would delete a widget it still held, but parkForm() has
    // already taken the old form out.
    m_scroll->setWidget(m_form.content);
    // Needed for a form that comes back, since parkForm() hid it.
    m_form.content->show();
}

void StyleTab::parkForm()
{
    if (!m_form.content)
        return;
    // Parked forms belong to no widget, so nothing finds their fields while another form is shown.
    QWidget *content = m_scroll->takeWidget();
    content->hide();
    content->setParent(nullptr);
    m_parked.emplace_back(m_type, m_form);
    m_form = {};
    // A form that is reused leaves the list and is added at the end when parked again, so the
    // front entry is the one parked longest ago. One form is added per call, so dropping one is
    // enough to stay within the limit.
    if (int(m_parked.size()) > KEPT_FORMS) {
        delete m_parked.front().second.content;
        m_parked.erase(m_parked.begin());
    }
}

void StyleTab::build(const BaseGraphic &graphic)
{
    m_form.content = new QWidget;
    // The groups below create their fields through this binder, so it has to exist first. As a
    // child of the content it is deleted along with the form.
    m_form.binder = new RecordFieldBinder(m_committer, m_form.content);
    auto *layout = new QVBoxLayout(m_form.content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(graphicGroup(graphic, m_form.content));
    if (PropertyGroup *generic = genericGroup(graphic, m_form.content))
        layout->addWidget(generic);
    layout->addWidget(fillGroup(m_form.content));
    if (isTextRelevant(graphic.type()))
        layout->addWidget(textGroup(m_form.content));
    layout->addWidget(shadowGroup(m_form.content));
    layout->addWidget(animationGroup(m_form.content));
    layout->addWidget(customGroup(m_form.content));
    // Takes up the spare height so that the groups stay together at the top.
    layout->addStretch(1);
}

PropertyGroup *StyleTab::graphicGroup(const BaseGraphic &graphic, QWidget *parent)
{
    auto *group = new PropertyGroup(QStringLiteral("graphicGroup"), msg(QStringLiteral("stylePanel.graphicProperties")),
                                    true, parent);
    // The type can be set once, because a form is only reused for graphics of the same type.
    auto *badge = new QLabel(graphic.type(), group);
    badge->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    badge->setObjectName(QStringLiteral("typeBadge"));
    auto *copyId = new QPushButton(msg(QStringLiteral("stylePanel.copyId")), group);
    copyId->setObjectName(QStringLiteral("copyId"));
    // Reads the id at the time of the click, since one form serves many graphics.
    connect(copyId, &QPushButton::clicked, this, [this] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_graphicId);
        else
            qWarning().noquote() << "复制失败:" << m_graphicId;
    });
    group->addRow(row(group, {badge, copyId}));
    group->addRow(msg(QStringLiteral("stylePanel.name")), m_form.binder->text(QStringLiteral("name"), QString(), group));

    const RecordFieldBinder::NumberRange coordinate{-100000, 100000, 1, 0};
    // The minimum of 1 keeps both sides above zero, so the aspect ratio can be computed from them.
    const RecordFieldBinder::NumberRange extent{1, 100000, 1, 0};
    QDoubleSpinBox *x = m_form.binder->number(QStringLiteral("geometry.x"), 0, coordinate, group);
    QDoubleSpinBox *y = m_form.binder->number(QStringLiteral("geometry.y"), 0, coordinate, group);
    group->addRow(QStringLiteral("X / Y"), row(group, {x, y}));
    m_form.width = m_form.binder->number(QStringLiteral("geometry.width"), 100, extent, group);
    m_form.height = m_form.binder->number(QStringLiteral("geometry.height"), 100, extent, group);
    auto *aspect = button(QStringLiteral("lockAspect"), msg(QStringLiteral("stylePanel.lockAspect")), group);
    m_form.aspect = aspect;
    aspect->setCheckable(true);
    group->addRow(msg(QStringLiteral("stylePanel.size")), row(group, {m_form.width, m_form.height, aspect}));
    // Locking freezes the ratio of the sizes shown at that moment, staged ones included: 200 by
    // 100 gives 2. Later edits do not change it, which keeps rounding errors from adding up.
    connect(aspect, &QToolButton::toggled, this, [this, aspect](bool locked) {
        m_aspectLocked = locked;
        if (locked && m_form.height->value() > 0)
            m_aspectRatio = m_form.width->value() / m_form.height->value();
        aspect->setText(
            msg(locked ? QStringLiteral("stylePanel.unlockAspect") : QStringLiteral("stylePanel.lockAspect")));
    });
    // The binder stages the typed side; the other side follows while the aspect is locked.
    connect(m_form.width, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { editSize(QStringLiteral("geometry.width"), value); });
    connect(m_form.height, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { editSize(QStringLiteral("geometry.height"), value); });

    m_form.rotation = m_form.binder->number(QStringLiteral("geometry.rotation"), 0, {-360, 360, 1, 0}, group);
    auto *left = button(QStringLiteral("rotateLeft"), QStringLiteral("-90°"), group);
    auto *right = button(QStringLiteral("rotateRight"), QStringLiteral("+90°"), group);
    connect(left, &QToolButton::clicked, this, [this] { turn(-90); });
    connect(right, &QToolButton::clicked, this, [this] { turn(90); });
    group->addRow(msg(QStringLiteral("stylePanel.rotation")), row(group, {m_form.rotation, left, right}));

    m_form.scale = m_form.binder->number(QStringLiteral("geometry.scale"), 1, {0.1, 10, 0.1, 1}, group);
    auto *reset = button(QStringLiteral("resetScale"), msg(QStringLiteral("stylePanel.reset")), group);
    connect(reset, &QToolButton::clicked, this, &StyleTab::resetScale);
    group->addRow(msg(QStringLiteral("stylePanel.scale")), row(group, {m_form.scale, reset}));
    group->addRow(msg(QStringLiteral("stylePanel.zIndex")),
                  m_form.binder->number(QStringLiteral("zIndex"), 0, {-100, 100, 1, 0}, group));

    // Runs after the fields have been refreshed. A record without "locked" counts as unlocked, so
    // the fields are enabled again when the next graphic is not locked.
    m_form.binder->onRefresh([this, x, y] {
        const bool locked = m_form.binder->record().value(QLatin1String("locked")).toBool();
        for (QWidget *field : {static_cast<QWidget *>(x), static_cast<QWidget *>(y), static_cast<QWidget *>(m_form.width),
                               static_cast<QWidget *>(m_form.height)})
            field->setEnabled(!locked);
    });
    return group;
}

// Makes the other side follow the typed one while the lock is on. With ratio 2, typing width 300
// sets height 150.
void StyleTab::editSize(const QString &changed, double value)
{
    if (!m_aspectLocked || m_aspectRatio <= 0)
        return;
    const bool width = changed == QLatin1String("geometry.width");
    const double other = width ? std::round(value / m_aspectRatio) : std::round(value * m_aspectRatio);
    QDoubleSpinBox *box = width ? m_form.height : m_form.width;
    // Without the blocker the new value would come back here for the other side: at ratio 2, width
    // 301 gives height 151, which would turn the typed width into 302.
    const QSignalBlocker block(box);
    box->setValue(other);
    // The blocker silences the binder's own handler too, so the value is staged by hand. It is
    // read back from the box because the box limits it to its range: a computed 0 becomes 1. The
    // 100 repeats the default given when the field was made.
    m_form.binder->edit(width ? QStringLiteral("geometry.height") : QStringLiteral("geometry.width"), box->value(), 100);
}

// Starts from the staged angle if there is one, so quick clicks add up: 0, 90, 180, 270 and then 0
// again, which matches a stored 0 and withdraws the edit.
void StyleTab::turn(double delta)
{
    if (m_form.binder->record().value(QLatin1String("locked")).toBool())
        return;
    const double rotation = turned(m_form.binder->shown(QStringLiteral("geometry.rotation"), 0).toDouble(), delta);
    // The box has no decimals, so its own signal would stage a rounded angle. With 10.4 stored, a
    // right turn stages 100.4 while the box shows 100.
    const QSignalBlocker block(m_form.rotation);
    m_form.rotation->setValue(rotation);
    m_form.binder->edit(QStringLiteral("geometry.rotation"), rotation, 0);
}

void StyleTab::resetScale()
{
    if (m_form.binder->record().value(QLatin1String("locked")).toBool())
        return;
    const QSignalBlocker block(m_form.scale);
    m_form.scale->setValue(1);
    // The second 1 is the default: if the record has no scale, or already 1, nothing is written
    // and a staged scale is withdrawn.
    m_form.binder->edit(QStringLiteral("geometry.scale"), 1, 1);
}

PropertyGroup *StyleTab::customGroup(QWidget *parent)
{
    auto *group = new PropertyGroup(QStringLiteral("customGroup"), msg(QStringLiteral("stylePanel.customProperties")),
                                    false, parent);
    auto *key = new QLineEdit(group);
    key->setObjectName(QStringLiteral("customKey"));
    key->setPlaceholderText(msg(QStringLiteral("stylePanel.propertyName")));
    auto *value = new QLineEdit(group);
    value->setObjectName(QStringLiteral("customValue"));
    value->setPlaceholderText(msg(QStringLiteral("stylePanel.propertyValue")));
    auto *add = button(QStringLiteral("addCustomProperty"), msg(QStringLiteral("stylePanel.add")), group);
    group->addRow(row(group, {key, value, add}));
    auto *listBox = new QWidget(group);
    auto *list = new QVBoxLayout(listBox);
    list->setContentsMargins(0, 0, 0, 0);
    group->addRow(listBox);
    // The name is trimmed but the value is not, and the value is sent as text: typing 12 sends
    // "12". Both must be filled in. The inputs are cleared only when the commit succeeds, so a
    // refused entry can be corrected.
    connect(add, &QToolButton::clicked, this, [this, key, value] {
        const QString name = key->text().trimmed();
        if (name.isEmpty() || value->text().isEmpty())
            return;
        if (m_committer.commitNow({{QStringLiteral("properties"), QJsonObject{{name, value->text()}}}})) {
            key->clear();
            value->clear();
        }
    });
    // The list is rebuilt at each refresh, so it follows the record and not the clicks.
    m_form.binder->onRefresh([this, list] { showCustomProperties(list); });
    return group;
}

void StyleTab::showCustomProperties(QVBoxLayout *list)
{
    // Later: the rows' own remove buttons may be what is running now.
    while (QLayoutItem *item = list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The widget lives on until control returns to the event loop; hiding it keeps old
            // rows from showing beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting it does not delete the widget
        // it wraps.
        delete item;
    }
    const QJsonObject props = m_form.binder->record().value(QLatin1String("customProps")).toObject();
    for (auto it = props.constBegin(); it != props.constEnd(); ++it) {
        // Nested values have no one-line form, and keys listed in schemaFields are left out of
        // this list.
        if (it.value().isObject() || it.value().isArray() || m_form.schemaFields.contains(it.key()))
            continue;
        auto *label = new QLabel(it.key() + QStringLiteral(" = ") + it.value().toVariant().toString());
        auto *remove = button(QStringLiteral("remove-") + it.key(), QStringLiteral("✕"), nullptr);
        const QString name = it.key();
        // Sends the whole remaining object, including nested values and schema fields that have no
        // row here, so nothing else may be dropped from it.
        connect(remove, &QToolButton::clicked, this, [this, name] {
            QJsonObject kept = m_form.binder->record().value(QLatin1String("customProps")).toObject();
            kept.remove(name);
            m_committer.commitNow({{QStringLiteral("config"), QJsonObject{{QStringLiteral("customProps"), kept}}}});
        });
        // row() adopts the label and the button, which were created without a parent.
        list->addWidget(row(list->parentWidget(), {label, remove}));
    }
}

} // namespace velmora
