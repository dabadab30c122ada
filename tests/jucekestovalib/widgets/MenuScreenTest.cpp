// A menu of the skin's look-and-feel on the test display, clicked with the X server's test pointer
// (XTEST) while JUCE's own modal loop runs it. The menu polls the pointer while it is open; a poll
// that comes just after the release takes that release off the socket into Xlib's queue, and JUCE's
// modal loop waits on the socket alone. The click must still choose.

#include "ScreenWindow.h"

#include "jucekestovalib/src/graphics/KLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace XWindow = Zeph::HostTool::XWindow;
using Kestova::JuceKestovaLib::KLookAndFeel;

// Runs `call` on the message thread (which may be inside a modal loop) and waits for it; false
// when it did not run within 10 s. Not on the message thread.
bool OnMessageThread(const std::function<void()>& call)
{
    auto done = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync([call, done] {
        call();
        done->signal();
    });
    return done->wait(10000);
}

// Asks `holds` on the message thread every 20 ms until it holds; false after about `seconds`.
bool WaitOnMessageThread(const std::function<bool()>& holds, int seconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        bool held = false;
        if (OnMessageThread([&] { held = holds(); }) && held)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST(MenuScreen, AReleaseThePointersPollTookOffTheSocketStillChoosesTheItem)
{
    KLookAndFeel::ReleaseEditorResources();
    // As in the editor: the skin's look-and-feel prepares every menu window.
    juce::LookAndFeel::setDefaultLookAndFeel(KLookAndFeel::GetInstance());
    juce::Component owner;
    owner.setSize(240, 120);
    owner.setWantsKeyboardFocus(true);
    const unsigned long ownerWindow = WidgetScreen::Show(owner);
    ASSERT_NE(ownerWindow, 0u) << "no test display";
    // JUCE keeps a menu open only while the process has the keyboard. No window manager hands it
    // out on this display: the owner takes it, once its window is on the screen to take it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(owner.getPeer()->isFocused() && juce::Process::isForegroundProcess()) &&
           std::chrono::steady_clock::now() < giveUp) {
        owner.grabKeyboardFocus();
        WidgetScreen::RunMessageLoop(20);
    }
    ASSERT_TRUE(owner.getPeer()->isFocused() && juce::Process::isForegroundProcess())
        << "the owner's window never got the keyboard";

    juce::PopupMenu menu;
    menu.addItem(1, "First");
    menu.addItem(2, "Second");
    menu.addItem(3, "Third");

    // What the driver saw; read after the menu's loop has ended.
    std::string failure;
    bool releaseHeld = false;
    bool closedByTheClick = false;
    std::atomic<bool> driven{false};
    std::thread driver([&] {
        // Every early end closes a menu still open, so that showMenu returns and the test reports.
        const auto endEarly = [&](const char* why) {
            failure = why;
            OnMessageThread([] { juce::PopupMenu::dismissAllActiveMenus(); });
            driven = true;
        };
        unsigned long menuWindow = 0;
        juce::Point<int> second;
        const bool shown = WaitOnMessageThread([&] {
            juce::Component* window = juce::Component::getCurrentlyModalComponent();
            if (window == nullptr || window->getPeer() == nullptr || !window->isShowing() ||
                window->getNumChildComponents() < 2)
                return false;
            menuWindow = reinterpret_cast<unsigned long>(window->getPeer()->getNativeHandle());
            second = window->getChildComponent(1)->getBounds().getCentre();
            return true;
        }, 20);
        if (!shown) {
            endEarly("the menu did not show");
            return;
        }
        // Over the item, past the menu's deaf first quarter second, then a press the menu sees.
        XWindow::Move(menuWindow, second.x, second.y, Pause);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        XWindow::Button(menuWindow, 1, second.x, second.y, true, Pause);
        if (!WaitOnMessageThread([] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }, 10)) {
            endEarly("the press did not reach the menu");
            return;
        }
        // On the message thread in one go, so that the loop cannot read the socket in between:
        // the release is handled by the server, then a pointer poll (as the menu's own) reads the
        // release off the socket ahead of its answer.
        OnMessageThread([&] {
            XWindow::Button(menuWindow, 1, second.x, second.y, false, [] {});
            XWindow::Sync();
            (void)juce::Desktop::getMousePosition();
            releaseHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        });
        // No further pointer event comes: only the held release can close the menu.
        closedByTheClick =
            WaitOnMessageThread([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5);
        if (!closedByTheClick)
            OnMessageThread([] { juce::PopupMenu::dismissAllActiveMenus(); });
        driven = true;
    });
    const int chosen = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&owner));
    // A menu that closed too early leaves the driver waiting on this thread.
    while (!driven.load())
        WidgetScreen::RunMessageLoop(20);
    driver.join();
    WidgetScreen::Hide(owner);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    KLookAndFeel::ReleaseEditorResources();

    ASSERT_EQ(failure, "");
    EXPECT_TRUE(releaseHeld) << "the poll handed the release to the menu at once: nothing was held";
    EXPECT_TRUE(closedByTheClick) << "the menu stayed open with the release held in Xlib's queue";
    EXPECT_EQ(chosen, 2);
}

} // namespace
