#include "ui/push_button.h"

#include "ui/cp936.h"
#include "ui/font.h"

namespace ui {

PushButton::PushButton(const ButtonSettings& settings, QWidget* parent)
    : QPushButton(parent), m_tabOrder(settings.tabOrder)
{
    setFont(fontFor(settings.font));
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setCaption(settings.caption);
}

void PushButton::setCaption(const QByteArray& caption)
{
    m_caption = caption;
    // Captions carry no mnemonics: an ampersand is shown as it is.
    setText(fromCp936(caption).replace(u'&', QStringLiteral("&&")));
}

} // namespace ui
