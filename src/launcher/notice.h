#pragma once

#include <QByteArray>

namespace shell {
class Context;
}

namespace launcher {

enum class Notice
{
    Question,
    Information
};

// Which notice a moment gets against a threshold date text: the question
// strictly before it, the information from it on.
Notice noticeFor(double now, const QByteArray& thresholdText);

// Before the launcher is first shown: a question before the notice date (the
// page opens on Yes), an announcement from that date on (the page opens once
// the box has closed).
void launchPromotionNotice(shell::Context& context);

} // namespace launcher
