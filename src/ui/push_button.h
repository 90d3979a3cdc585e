#pragma once

#include "ui/layout.h"

#include <QPushButton>

namespace ui {

// A standard push button with its caption centred; click or Space raises clicked.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    PushButton(const ButtonSettings& settings, QWidget* parent);

    QByteArray caption() const { return m_caption; }
    void setCaption(const QByteArray& caption);
    int tabOrder() const { return m_tabOrder; }

private:
    QByteArray m_caption; // CP936, as compared by handlers
    int m_tabOrder;
};

} // namespace ui
