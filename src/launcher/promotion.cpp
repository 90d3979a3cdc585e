/*
 * Compares the local time with a threshold date to pick a question or an announcement, and opens
 * the promotion address through the program. openPromotionPage opens the same address without a
 * box.
 */
#include "launcher/promotion.h"

#include "content/texts.h"
#include "shell/date_time.h"
#include "shell/program.h"

namespace launcher {

Notice noticeFor(double now, const QByteArray& thresholdText)
{
    namespace dt = shell::date_time;
    const double threshold = dt::comparable(dt::fromText(thresholdText));
    // Strict, so a moment equal to the threshold already gets Information.
    return dt::comparable(now) < threshold ? Notice::Question : Notice::Information;
}

void launchPromotionNotice(shell::Program& program)
{
    const double now = shell::date_time::fromDateTime(program.platform().localNow());
    if (noticeFor(now, content::kNoticeThreshold) == Notice::Question) {
        const shell::box::Answer answer = program.messageBox(
            content::kNoticeQuestion, shell::box::kYesNo | shell::box::kIconQuestion);
        if (answer == shell::box::Answer::Yes)
            program.openLink(program.promotionAddress());
        return;
    }
    // The answer is not looked at: the page opens however this box was closed.
    program.messageBox(content::kNoticeInformation, shell::box::kOk | shell::box::kIconInformation);
    program.openLink(program.promotionAddress());
}

void openPromotionPage(shell::Program& program)
{
    program.openLink(program.promotionAddress());
}

} // namespace launcher
