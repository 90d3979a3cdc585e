#include "shell/desktop_platform.h"

#include "content/texts.h"
#include "platform/desktop.h"
#include "platform/system.h"
#include "ui/cp936.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace shell {

QDateTime DesktopPlatform::localNow()
{
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

std::uint32_t DesktopPlatform::tickCount()
{
    return platform::tickCount();
}

void DesktopPlatform::seedRandom(std::uint32_t seed)
{
    m_random.seed(seed);
}

int DesktopPlatform::randomBetween(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

namespace {

// The program speaks simplified Chinese only, so its boxes do too, whatever
// the user's locale; Qt's own button texts are English unless a translation
// file is found and loaded at run time. Y and N keep answering as they do
// with Qt's "&Yes" and "&No".
struct ButtonText
{
    QMessageBox::StandardButton button;
    const char* text;
    QKeyCombination key;
};
constexpr ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, content::kButtonOk, {}},
    {QMessageBox::Yes, content::kButtonYes, Qt::ALT | Qt::Key_Y},
    {QMessageBox::No, content::kButtonNo, Qt::ALT | Qt::Key_N},
};

} // namespace

box::Answer DesktopPlatform::messageBox(const QByteArray& text, int style, const QByteArray& title,
                                        bool taskModal)
{
    if (!QGuiApplication::primaryScreen())
        return box::Answer::OkOrNone;
    if (m_waiting) {
        while (m_waiting && m_waiting->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return box::Answer::OkOrNone;
    }

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & box::kIconMask) {
    case box::kIconError:
        icon = QMessageBox::Critical;
        break;
    case box::kIconQuestion:
        icon = QMessageBox::Question;
        break;
    case box::kIconInformation:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    const bool yesNo = (style & box::kButtonsMask) == box::kYesNo;
    QMessageBox message(icon, ui::fromCp936(title), ui::fromCp936(text),
                        yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    // The box closing must never count as the last window closing.
    message.setAttribute(Qt::WA_QuitOnClose, false);
    message.setTextFormat(Qt::PlainText);
    for (const ButtonText& shown : kButtonTexts) {
        if (QAbstractButton* button = message.button(shown.button)) {
            button->setText(ui::fromCp936(shown.text));
            if (shown.key.key() != Qt::Key_unknown)
                button->setShortcut(QKeySequence(shown.key));
        }
    }
    if (yesNo)
        message.setEscapeButton(QMessageBox::No);
    int answer = QMessageBox::NoButton;
    if (taskModal) {
        message.setWindowModality(Qt::ApplicationModal);
        answer = message.exec();
    } else {
        // exec() would make the box modal; wait in a loop of our own instead.
        QEventLoop loop;
        QObject::connect(&message, &QMessageBox::finished, &loop, [&](int result) {
            answer = result;
            loop.quit();
        });
        message.show();
        m_waiting = &message;
        loop.exec();
        m_waiting = nullptr;
    }
    if (answer == QMessageBox::Yes)
        return box::Answer::Yes;
    if (answer == QMessageBox::No)
        return box::Answer::No;
    return box::Answer::OkOrNone;
}

namespace {

// Only web addresses are passed on, so the one argument can never be read as
// an option by the program that receives it.
bool isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

} // namespace

bool DesktopPlatform::openAddress(const QByteArray& address)
{
    const QString text = ui::fromCp936(address);
    const QUrl url(text, QUrl::StrictMode);
    if (!isWebAddress(text) && url.scheme() != u"mailto")
        return false;
    return platform::openAddress(text);
}

bool DesktopPlatform::startBrowser(const QByteArray& address)
{
    const QString text = ui::fromCp936(address);
    if (!isWebAddress(text))
        return false;
    return platform::startBrowser(text);
}

void DesktopPlatform::exitProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace shell
