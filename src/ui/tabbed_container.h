#pragma once

#include "ui/layout.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace ui {

// A plain page container: no headers, no frame, an opaque background. Of its
// controls only those of the current page are shown.
class TabbedContainer : public QWidget
{
    Q_OBJECT

public:
    TabbedContainer(const TabbedContainerSettings& settings, QWidget* parent);

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    // Clamps n to the pages there are, then shows that page's controls.
    void setCurrentPage(int n);

    // Puts a control on a page; `visible` is its own visible setting.
    void addToPage(QWidget* control, int page, bool visible);

private:
    struct Member
    {
        QPointer<QWidget> widget;
        int page;
        bool visible;
    };

    void showPage();

    int m_pageCount;
    int m_currentPage = 0;
    std::vector<Member> m_members;
};

} // namespace ui
