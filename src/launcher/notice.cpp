/*
 * Chooses between two message boxes by the local clock, then opens the promotion page. The choice
 * sits in noticeFor, which depends on its arguments alone.
 */
#include "launcher/notice.h"

#include "content/texts.h"
#include "launcher/date_time.h"
#include "shell/context.h"

namespace launcher {

Notice noticeFor(double now, const QByteArray& thresholdText)
{
    namespace dt = launcher::date_time;
    // An unreadable text becomes kSmallest, and comparable returns nothing below that, so the
    // notice is then Information.
    const double threshold = dt::comparable(dt::fromText(thresholdText));
    return dt::comparable(now) < threshold ? Notice::Question : Notice::Information;
}

void launchPromotionNotice(shell::Context& context)
{
    const double now = launcher::date_time::fromDateTime(context.platform().localNow());
    if (noticeFor(now, content::kNoticeThreshold) == Notice::Question) {
        const shell::box::Answer answer = context.messageBox(
            content::kNoticeQuestion, shell::box::kYesNo | shell::box::kIconQuestion);
        if (answer == shell::box::Answer::Yes)
            shell::openLink(context.platform(), context.promotionAddress());
        // Leaves before the information box; without a Yes no page opens.
        return;
    }
    context.messageBox(content::kNoticeInformation, shell::box::kOk | shell::box::kIconInformation);
    shell::openLink(context.platform(), context.promotionAddress());
}

} // namespace launcher
