/*
 * Passes the context's promotion address to openLink and drops the result.
 */
#include "shell/order_link.h"

#include "shell/context.h"
#include "shell/platform.h"

namespace shell {

void openPromotionPage(Context& context)
{
    openLink(context.platform(), context.promotionAddress());
}

} // namespace shell
