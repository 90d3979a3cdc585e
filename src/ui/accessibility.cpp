/*
 * Tells screen readers what the program's own controls are and lets them press some. Once the
 * factory is installed, Qt calls it with an object's class name and gets back an interface wrapped
 * around that widget. The interfaces keep no copy of the widget's state: each query reads the live
 * control, and what they don't answer themselves goes to QAccessibleWidget. A press travels the
 * other way, into the link's open() or the picture box's signal.
 */
#include "ui/accessibility.h"

#include "ui/hyperlink_label.h"
#include "ui/label.h"
#include "ui/picture_box.h"
#include "ui/progress_bar.h"
#include "ui/tabbed_container.h"
#include "ui/window.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ui {

namespace {

// The label's accessible name is passed on as it is, even when empty, so the base class's
// fallbacks for a nameless widget are not used.
class LabelAccessible final : public QAccessibleWidget
{
public:
    explicit LabelAccessible(Label* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<Label*>(widget())->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

class ProgressBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressBarAccessible(ProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {}
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the value interface lies at another address than
        // `this`, and Qt casts the void pointer straight back to it.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        // Only %1 is replaced and the last % stays, so a shown value of 42 reads "42%".
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(bar()->shownValue());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return bar()->shownValue(); }
    // Read only: a screen reader cannot move the bar.
    void setCurrentValue(const QVariant&) override {}
    // The bounds are put in order, so a bar running from 100 down to 0 still reports 0 as its
    // minimum and 100 as its maximum.
    QVariant maximumValue() const override { return std::max(bar()->minimum(), bar()->maximum()); }
    QVariant minimumValue() const override { return std::min(bar()->minimum(), bar()->maximum()); }
    QVariant minimumStepSize() const override { return 1; }

private:
    ProgressBar* bar() const { return static_cast<ProgressBar*>(widget()); }
};

class HyperlinkAccessible final : public QAccessibleWidget
{
public:
    explicit HyperlinkAccessible(HyperlinkLabel* link) : QAccessibleWidget(link, QAccessible::Link)
    {
        addControllingSignal(QStringLiteral("destroyed()"));
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return link()->shownText();
        if (t == QAccessible::Value)
            return QString::fromLatin1(link()->target());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        s.traversed = link()->isVisited();
        s.hotTracked = link()->isHovered();
        return s;
    }
    // Press is the one action offered, and the one doAction answers; other names are ignored.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            link()->open();
    }

private:
    HyperlinkLabel* link() const { return static_cast<HyperlinkLabel*>(widget()); }
};

class PictureBoxAccessible final : public QAccessibleWidget
{
public:
    explicit PictureBoxAccessible(PictureBox* box) : QAccessibleWidget(box, QAccessible::Graphic) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // What a left press does, at once: a screen reader's press is never a
        // stray click, so whatever guards against those is not asked.
        PictureBox* box = picture();
        // A hidden or disabled box takes no press, just as it would take none from the mouse.
        if (action != pressAction() || !box->isVisible() || !box->isEnabled())
            return;
        // In the box's own coordinates: a box of 200 by 100 gives (99, 49). Handlers joined by
        // connectLeftButtonPressed run from this signal too.
        const QPoint centre = box->rect().center();
        Q_EMIT box->leftButtonPressed(centre.x(), centre.y(), 0);
    }

private:
    PictureBox* picture() const { return static_cast<PictureBox*>(widget()); }
};

// By the class's own name, so that renaming a class cannot drop its interface.
template <class T> bool named(const QString& className)
{
    return className == QLatin1String(T::staticMetaObject.className());
}

// Qt tries the object's own class name first, then its base classes, so a subclass gets its base's
// interface and the static casts hold.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (named<Label>(className))
        return new LabelAccessible(static_cast<Label*>(object));
    if (named<ProgressBar>(className))
        return new ProgressBarAccessible(static_cast<ProgressBar*>(object));
    if (named<HyperlinkLabel>(className))
        return new HyperlinkAccessible(static_cast<HyperlinkLabel*>(object));
    if (named<PictureBox>(className))
        return new PictureBoxAccessible(static_cast<PictureBox*>(object));
    if (named<Window>(className)) // a frame, read by its title
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (named<TabbedContainer>(className))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    // Null lets Qt go on to the base class or its built-in interfaces.
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // Later calls do nothing. The flag has no lock, so call this from one thread.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&factory);
        installed = true;
    }
}

} // namespace ui
