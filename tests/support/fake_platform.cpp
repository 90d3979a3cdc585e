/*
 * Logs each request in one shared list before answering it, so a test can check the order across
 * different kinds of request. Draws and box answers are scripted: each call takes one from the
 * front.
 */
#include "support/fake_platform.h"

QDateTime FakePlatform::localNow()
{
    calls.push_back("now");
    return now;
}

std::uint32_t FakePlatform::tickCount()
{
    calls.push_back("ticks");
    return ticks;
}

void FakePlatform::seedRandom(std::uint32_t seed)
{
    calls.push_back("seed");
    seeds.push_back(seed);
}

int FakePlatform::randomBetween(int low, int high)
{
    calls.push_back("draw");
    drawRanges.push_back(low);
    drawRanges.push_back(high);
    // A scripted draw is returned as it stands, even outside low..high.
    if (draws.empty())
        return low;
    const int value = draws.front();
    draws.pop_front();
    return value;
}

shell::box::Answer FakePlatform::messageBox(const QByteArray& text, int style,
                                            const QByteArray& title, bool taskModal)
{
    calls.push_back("box");
    boxes.push_back({text, style, title, taskModal});
    // Runs before the answer is taken, so the callback can still queue the answer to this very
    // box.
    if (whileBoxShown)
        whileBoxShown(boxes.back());
    if (boxAnswers.empty())
        return shell::box::Answer::OkOrNone;
    const shell::box::Answer answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

bool FakePlatform::openAddress(const QByteArray& address)
{
    calls.push_back("open " + address.toStdString());
    opened.push_back(address);
    return openSucceeds;
}

bool FakePlatform::startBrowser(const QByteArray& address)
{
    calls.push_back("browser " + address.toStdString());
    browsed.push_back(address);
    return browserSucceeds;
}

void FakePlatform::exitProcess(int code)
{
    calls.push_back("exit " + std::to_string(code));
    // Throwing keeps the [[noreturn]] promise: the caller's next statement never runs.
    throw ProcessExit{code};
}
