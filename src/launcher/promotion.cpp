#include "launcher/promotion.h"

#include "content/texts.h"
#include "shell/date_time.h"
#include "shell/program.h"

namespace launcher {

void launchPromotionNotice(shell::Program& program)
{
    namespace dt = shell::date_time;
    const double now = dt::comparable(dt::fromDateTime(program.platform().localNow()));
    const double threshold = dt::comparable(dt::fromText(content::kNoticeThreshold));
    if (now < threshold) {
        const int answer = program.messageBox(content::kNoticeQuestion,
                                              shell::box::kYesNo | shell::box::kIconQuestion);
        if (answer == shell::box::kAnswerYes)
            program.openLink(program.promotionAddress());
        return;
    }
    program.messageBox(content::kNoticeInformation, shell::box::kOk | shell::box::kIconInformation);
    program.openLink(program.promotionAddress());
}

void openPromotionPage(shell::Program& program)
{
    program.openLink(program.promotionAddress());
}

} // namespace launcher
