/*
 * Shows one page of controls at a time. addToPage() records a control with its page and its own
 * visibility, and setCurrentPage() goes through those records in showPage() to hide and show the
 * widgets.
 */
#include "ui/tabbed_container.h"

#include "ui/font.h"

#include <algorithm>

namespace ui {

TabbedContainer::TabbedContainer(const TabbedContainerSettings& settings, QWidget* parent)
    : QWidget(parent), m_pageCount(static_cast<int>(settings.pages.size()))
{
    applyBackground(*this, settings.background);
    // With no pages the upper bound would be -1; the inner max makes it 0, so the current page is
    // 0.
    m_currentPage = std::clamp(settings.currentPage, 0, std::max(0, m_pageCount - 1));
}

void TabbedContainer::setCurrentPage(int n)
{
    m_currentPage = std::clamp(n, 0, std::max(0, m_pageCount - 1));
    showPage();
}

void TabbedContainer::addToPage(QWidget* control, int page, bool visible)
{
    m_members.push_back({control, page, visible});
    control->setVisible(visible && page == m_currentPage);
}

void TabbedContainer::showPage()
{
    // Hide first, so that no moment shows controls of two pages at once.
    for (const Member& member : m_members) {
        // The QPointer reads null once its widget has been deleted.
        if (member.widget && member.page != m_currentPage)
            member.widget->hide();
    }
    for (const Member& member : m_members) {
        if (member.widget && member.page == m_currentPage && member.visible)
            member.widget->show();
    }
}

} // namespace ui
