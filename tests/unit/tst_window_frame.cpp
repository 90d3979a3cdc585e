#include "platform/windows/frame.h"

#include <QTest>

#include <windows.h>

Q_DECLARE_METATYPE(QMargins)

// The frame Windows puts around a window's client area, worked out before the
// window is shown, against the frame a real window with the same styles gets.
class WindowFrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        WNDCLASSW kind{};
        kind.lpfnWndProc = DefWindowProcW;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = kClass;
        QVERIFY(RegisterClassW(&kind) != 0);
    }

    void frameMatchesARealWindow_data()
    {
        QTest::addColumn<qulonglong>("style");
        QTest::addColumn<qulonglong>("exStyle");
        // Qt's styles for a fixed-size top-level window with a title and the
        // system menu, minimise and close buttons, as the program's windows are.
        QTest::newRow("fixed window")
            << qulonglong(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                          WS_CLIPCHILDREN | WS_CLIPSIBLINGS)
            << qulonglong(WS_EX_WINDOWEDGE);
        QTest::newRow("resizable window")
            << qulonglong(WS_OVERLAPPEDWINDOW) << qulonglong(WS_EX_WINDOWEDGE);
        QTest::newRow("dialog frame")
            << qulonglong(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
            << qulonglong(WS_EX_DLGMODALFRAME);
        QTest::newRow("tool window")
            << qulonglong(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) << qulonglong(WS_EX_TOOLWINDOW);
        QTest::newRow("no frame") << qulonglong(WS_POPUP) << qulonglong(0);
    }
    void frameMatchesARealWindow()
    {
        QFETCH(qulonglong, style);
        QFETCH(qulonglong, exStyle);
        const QMargins frame = platform::frameForStyles(static_cast<unsigned long>(style),
                                                        static_cast<unsigned long>(exStyle), 96);
        // The outer size that a 675x509 launcher asks for.
        const int outerWidth = 675, outerHeight = 509;
        const HWND window =
            CreateWindowExW(DWORD(exStyle), kClass, L"frame", DWORD(style), 100, 100, outerWidth,
                            outerHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        QVERIFY(window != nullptr);
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        DestroyWindow(window);
        QCOMPARE(outer.right - outer.left, outerWidth);
        QCOMPARE(outer.bottom - outer.top, outerHeight);
        // What the client area must be for the outer size to come out right.
        QCOMPARE(int(client.right), outerWidth - frame.left() - frame.right());
        QCOMPARE(int(client.bottom), outerHeight - frame.top() - frame.bottom());
        if (style & WS_CAPTION)
            QVERIFY(frame.top() > frame.bottom());
        else
            QCOMPARE(frame, QMargins());
    }

    // At twice the DPI the frame grows with the caption's font and borders.
    void frameScalesWithTheDpi()
    {
        const unsigned long style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        const QMargins normal = platform::frameForStyles(style, WS_EX_WINDOWEDGE, 96);
        const QMargins doubled = platform::frameForStyles(style, WS_EX_WINDOWEDGE, 192);
        QVERIFY2(
            doubled.top() > normal.top(),
            qPrintable(QStringLiteral("%1 at 96, %2 at 192").arg(normal.top()).arg(doubled.top())));
    }

private:
    static constexpr const wchar_t* kClass = L"lumaqi_frame_test";
};

QTEST_GUILESS_MAIN(WindowFrameTest)
#include "tst_window_frame.moc"
