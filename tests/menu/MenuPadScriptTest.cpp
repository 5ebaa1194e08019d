// The dialogs and value widgets driven end to end by a pad script: from one
// menu the player answers a question Yes and then No, dismisses a message
// box, steps a time, a date, a sum of money, a popup chooser and a slider,
// opens a stars meter, and with a second pad confirms both halves of a twin
// menu, which then opens the next menu; names are typed on the on-screen
// keyboard and on a USB keyboard the script plugs in. Each frame's texts are
// read back from what the menus drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "core/Keyboard.h"
#include "data/MatchData.h"
#include "menu/LevelMeter.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/PopupMenu.h"
#include "menu/SelectionItem.h"
#include "menu/Slider.h"
#include "menu/TextEntry.h"
#include "menu/TwinMenu.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/TextTable.h"
#include "platform/Pad.h"
#include "platform/RealTimeClock.h"
#include "platform/UsbKeyboard.h"
#include "tests/common/TestPaths.h"
#include "tests/core/ArenaScratch.h"
#include "tests/menu/MenuTexts.h"
#include "tools/xmlc/XmlCompiler.h"

namespace menu_pad_script_test {

// The English texts of the sample disc ("ID<TAB>TEXT" lines).
void LoadEnglishTexts() {
    // Ids that the file leaves out keep an empty string, since the table is sized for kTextCount
    // entries before any line is read.
    std::vector<std::u16string> texts(static_cast<size_t>(kTextCount));
    std::ifstream in(test::SourceDir() + "/content/text/english.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // Blank lines, lines that begin with a slash and lines without a tab hold no text and are
        // skipped. Any other line must begin with a number, because std::stoi throws on one that
        // does not.
        if (line.empty() || line[0] == '/' || tab == std::string::npos) continue;
        const int id = std::stoi(line.substr(0, tab));
        std::string text = line.substr(tab + 1);
        // The file writes a line break as a backslash and an n. Both characters give way to one
        // newline, so the search finds one pair fewer each time round and the loop ends.
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
        // Each byte is widened to one 16-bit unit with no decoding, and an id outside the table is
        // dropped instead of written past its end.
        if (id >= 0 && id < kTextCount) texts[size_t(id)] = std::u16string(text.begin(), text.end());
    }
    // The strings go through the table's own file format and loader, so the menus look texts up by
    // id just as they would from a built text file.
    const std::vector<uint8_t> bytes = TextTable::WriteFile(texts);
    TextTable::LoadBytes(bytes.data(), bytes.size(), "english.dat");
}

UnicodeString Text(const char* s) {
    UnicodeString u;
    u.BuildFromAsciiString(s);
    return u;
}

// A popup that shows a stars meter under its title.
class StarsPopup : public PopupMenu {
public:
    // The level is set once here and does not change, as the test opens this popup only to see
    // that it is shown and can be left.
    StarsPopup(MenuItemControl* control) : PopupMenu(Text("Team rating"), control, TrueFunc) {
        meter.SetLevel(0.7f);
    }
    void DisplayMenu() override {
        PopupMenu::DisplayMenu();
        // The list is given the address of a member, so the popup has to stay alive for as long as
        // its graphics are listed.
        m_graphicList.Add(&meter);
    }
    StarsLevelMeter meter;
};

// A plain number is a frame and a plus sign counts on from the command before, so each press and
// its release take 12 frames. The first press falls on frame 10, the message box is opened on 94
// and dismissed on 106, and pad 0 confirms its half of the twin menu on 298, pad 1 on 310. DOWN
// walks the root menu in the order the test adds its items, so a new item needs matching steps
// here.
constexpr const char* kScript = R"(# pad 1 joins through a multi-tap for the twin menu
0    multitap 0 on
0    plug     1 digital
# a question answered Yes, then No
10   press    0 CROSS
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  press    0 LEFT
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
# the message box, dismissed with Back
+10  press    0 DOWN
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  press    0 TRIANGLE
+2   release  0 all
# time, date, money, popups and the slider, one step right each
+10  press    0 DOWN
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+10  press    0 DOWN
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+10  press    0 DOWN
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+10  press    0 DOWN
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+10  press    0 DOWN
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
# the stars meter, opened and left
+10  press    0 DOWN
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  press    0 TRIANGLE
+2   release  0 all
# the twin menu: each half confirmed by its own pad
+10  press    0 DOWN
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  press    1 CROSS
+2   release  1 all
)";

TEST(MenuPadScript, DialogsWidgetsAndATwinMenuDrivenByTwoPads) {
    LoadEnglishTexts();
    std::string error;
    // The match's way: no section backgrounds to load.
    const bool wasOutGame = Menu::m_IsOutGame;
    Menu::m_IsOutGame = false;
    // The two pads of the twin menu go to sides 0 and 2, one for each half, while the rest stay on
    // side 1, the value that the end of the test gives back to all of them.
    for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
    gMatchData.SetControllerSide(0, 0);
    gMatchData.SetControllerSide(1, 2);
    // The bytes are binary-coded decimal: 0x16 is day 16, 0x12 month 12 and 0x26 year 26. With the
    // clock held there, the date texts expected below hold on whatever day the test runs.
    const uint8_t today[8] = {0, 0, 0, 0x12, 0, 0x16, 0x12, 0x26};  // Wednesday 16 December 2026
    platform::SetFixedRealTimeClock(today);

    // The dialogs' look, as the front end's chunk set brings it.
    std::vector<uint8_t> look;
    ASSERT_TRUE(xmlc::CompileFile(test::SourceDir() + "/content/chunks/outgame/ConfirmPopup.xml", look, error))
        << error;
    // The compiled bytes are kept in scope until FreeMenuDocuments has run at the end, so the
    // document does not lose its data while menus can still use it.
    ArenaScratch lookBytes(look);
    Menu::AddMenuDocument(lookBytes.data(), uint32_t(look.size()), "ConfirmPopup");

    MenuControl control;
    // Items are reached in the order they are added: question, message box, time, date, money,
    // chooser, slider, stars, twin menu. The script counts its DOWN presses on that order.
    Menu root(TextID{1}, &control, TrueFunc, nullptr);
    // The pointer is kept because the answers are read from the popup on each frame, and because
    // the test deletes it itself at the end.
    auto* question = new ConfirmPopup(TextID{477}, &control, TrueFunc);
    question->m_question = Text("Save the changes?");
    root.AddItem(question);
    auto* box = new NonconfirmBoxPopup(TextID{1303}, &control, TrueFunc, false);
    box->SetModifiedString(Text("Your settings were saved"));
    root.AddItem(box);
    // The time is counted in half hours: 39 is 19:30, and one step right gives 40, which is 20:00.
    // The range 0 to 47 covers one day.
    uint8_t halfHours = 39;
    // The date is an offset in days from the clock's date, so 0 shows Wednesday 16 December and 1
    // shows Thursday 17 December.
    int8_t days = 0;
    uint32_t money = 250000;
    int32_t level = 5;
    // Each variable is handed over as an address with a type tag, so the tag must match the width
    // and sign of the C++ variable behind it: kU8 for uint8_t, kS8 for int8_t and so on.
    CyclicMenuVariable timeVar(MenuVariable::kU8, &halfHours, 0, 47);
    MenuVariable dayVar(MenuVariable::kS8, &days, -3, 3);
    MenuVariable moneyVar(MenuVariable::kU32, &money, 0, 10000000);
    MenuVariable levelVar(MenuVariable::kS32, &level, 0, 10);
    root.AddItem(new TimeSelectionItem(TextID{2}, &control, TrueFunc, &timeVar, 0.2f));
    root.AddItem(new DateSelectionItem(TextID{2}, &control, TrueFunc, &dayVar, 0.2f, -3, 3));
    auto* cash = new CurrencySelectionItem(TextID{2}, &control, TrueFunc, &moneyVar, 0.2f);
    root.AddItem(cash);
    auto* chooser = new PopupMenuSelectionItem(Text("Formation"), &control, TrueFunc);
    root.AddItem(chooser);
    // Both menus are locals that the chooser refers to by address. The one added first is current
    // at the start, so a single step right makes it "Defending".
    PopupMenu attack(Text("Attacking"), &control, TrueFunc), defend(Text("Defending"), &control, TrueFunc);
    chooser->AddMenu(&attack);
    chooser->AddMenu(&defend);
    root.AddItem(new Slider(Text("Difficulty"), &control, TrueFunc, &levelVar, 1));
    auto* stars = new StarsPopup(&control);
    root.AddItem(stars);
    auto* twin = new TwinMenu(Text("Team management"), &control, TrueFunc, nullptr);
    Menu left(Text("Home"), &control, TrueFunc, nullptr), right(Text("Away"), &control, TrueFunc, nullptr);
    // Each item is told which half it confirms, 0 or 1, and which twin menu to report to, so the
    // twin menu has to exist before the halves are filled.
    left.AddItem(new TwinConfirmItem(Text("Ready"), &control, TrueFunc, nullptr, 0, twin));
    right.AddItem(new TwinConfirmItem(Text("Ready"), &control, TrueFunc, nullptr, 1, twin));
    twin->SetTwins(&left, &right);
    auto* next = new Menu(Text("Kick-off"), &control, TrueFunc, nullptr);
    // This is the menu that comes up once both halves are confirmed, and reaching it is what ends
    // the frame loop.
    twin->m_nextMenu = next;
    // Opened from the twin menu, in its stream.
    next->SetParent(twin);
    root.AddItem(twin);
    Menu::SetRootMenu(&root);
    // The first item has to be selected before the first frame, or the opening CROSS would not
    // land on the question.
    root.SetSelected(root.FirstItem());

    platform::PadHost host;
    ASSERT_TRUE(host.LoadScriptText(kScript, "widgets.pads", &error)) << error;
    Controller pads[kControllerCount];
    // Menu::Process takes an array of pointers, so every slot needs a controller behind it,
    // plugged in or not.
    Controller* slots[kControllerCount];
    for (int i = 0; i < kControllerCount; ++i) {
        pads[i].Reset();
        slots[i] = &pads[i];
    }

    // The texts are kept frame by frame, in frame order, so that a failed check can print the
    // whole run as a log.
    std::map<int, std::vector<std::string>> frames;
    bool yes = false, no = false;
    int boxClosedAt = -1;
    // The last press comes on frame 310, which leaves over a hundred frames for the next menu to
    // open before the loop gives up.
    for (uint32_t f = 0; f < 420; ++f) {
        // The script's commands for this frame must be applied before the pads are read, or each
        // press would arrive a frame late.
        host.StartFrame(f);
        for (int i = 0; i < kControllerCount; ++i) {
            // Eight pads are spread over two ports of four: pad 1 is port 0, slot 1, and pad 4 is
            // port 1, slot 0. That is why the script switches on the multi-tap of port 0 before it
            // plugs in pad 1.
            const platform::PadHost::Pad& p = host.GetPad(i / 4, i % 4);
            const bool plugged = p.plugged && host.Reachable(i / 4, i % 4);
            pads[i].BeginFrame();
            if (plugged) {
                pads[i].SetMode(kControllerModeDigital);
                pads[i].SetHeld(p.held);
            }
            // Slots without a pad go through the begin and end of the frame as well, only with no
            // mode or buttons set.
            pads[i].EndFrame();
        }
        // Input is handled first and the display lists are built from the result, so the texts
        // collected below belong to the same frame as the press.
        Menu::Process(slots);
        Menu::DisplayAll();
        // The entry is made even when nothing is drawn, so an empty frame still has its line in
        // the log.
        std::vector<std::string>& texts = frames[int(f)];
        for (int s = 0; s < Menu::kStreamCount; ++s)
            for (int i = 0; i < Menu::DisplayListCount(s); ++i) {
                Menu* m = Menu::DisplayListEntry(s, i);
                test::CollectMenuTexts(&m->m_graphicList, texts);
            }
        // The second answer takes the place of the first, so each is noted as soon as it is seen.
        // Looking only after the loop would miss the Yes.
        yes = yes || question->YesSelected();
        no = no || question->NoSelected();
        if (boxClosedAt < 0 && f > 100 && box->m_state == Menu::kClosed && Menu::CurrentMenu[0] == &root)
            boxClosedAt = int(f);
        if (Menu::CurrentMenu[0] == next) break;
    }
    std::string all;
    for (auto& [f, texts] : frames) {
        all += std::to_string(f) + ":";
        for (auto& t : texts) all += " [" + t + "]";
        all += "\n";
    }
    // A text has to match as a whole: "5" is not found inside "250000" or a date.
    auto shown = [&](const std::string& text) {
        for (auto& [f, texts] : frames)
            for (auto& t : texts)
                if (t == text) return true;
        return false;
    };
    EXPECT_TRUE(yes);
    EXPECT_TRUE(no);
    // Values that are stepped are looked for both before and after the step, "19:30" and then
    // "20:00", to show that the widget was redrawn and not just its variable changed. The script
    // leaves 12 frames between the two confirmations in which "Waiting..." can appear.
    for (const char* expected : {"Save the changes?", "Yes", "No", "Your settings were saved", "19:30", "20:00",
                                 "Wednesday 16 December", "Thursday 17 December", "Attacking", "Defending", "5",
                                 "6", "Team rating", "Ready", "Waiting..."})
        EXPECT_TRUE(shown(expected)) << expected << "\n" << all;
    EXPECT_EQ(halfHours, 40);
    EXPECT_EQ(days, 1);
    EXPECT_EQ(level, 6);
    // The current entry is compared by address, so this is the second menu itself and not one with
    // an equal title.
    EXPECT_EQ(chooser->Current(), &defend);
    EXPECT_EQ(Menu::CurrentMenu[0], next) << all;

    // The display streams and running animations go first, while the menus they may still refer to
    // are alive.
    for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
    Menu::mStaticAnimManager.KillAll();
    defend.SetAlwaysDisplayOff(0);
    attack.SetAlwaysDisplayOff(0);
    // The halves delete the confirm items made for them with new. The root only lets go of its
    // items, so the question and the message box are deleted by hand after it.
    left.DeleteAllItems();
    right.DeleteAllItems();
    root.RemoveAllItems();
    delete question;
    delete box;
    for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
    TextTable::Clear();
    Menu::FreeMenuDocuments();
    // The root is a local of this test, so the global pointer to it must be cleared before the
    // test returns.
    Menu::SetRootMenu(nullptr);
    Menu::m_IsOutGame = wasOutGame;
}

// Two name screens: the first typed on the on-screen keyboard with the pad
// (Q, U, I, N, then the done key), the second on the USB keyboard plugged in
// by the script (a name with a space, then Enter).
constexpr const char* kNamesScript = R"(10   press    0 CROSS      # the first name screen
+2   release  0 all
+10  press    0 CROSS      # Q
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+4   press    0 RIGHT
+2   release  0 all
+4   press    0 RIGHT
+2   release  0 all
+4   press    0 RIGHT
+2   release  0 all
+4   press    0 RIGHT
+2   release  0 all
+4   press    0 RIGHT
+2   release  0 all
+10  press    0 CROSS      # U
+2   release  0 all
+10  press    0 RIGHT
+2   release  0 all
+10  press    0 CROSS      # I
+2   release  0 all
+10  press    0 DOWN
+2   release  0 all
+4   press    0 DOWN
+2   release  0 all
+4   press    0 LEFT
+2   release  0 all
+4   press    0 LEFT
+2   release  0 all
+10  press    0 CROSS      # N
+2   release  0 all
+10  press    0 LEFT
+2   release  0 all
+4   press    0 LEFT
+2   release  0 all
+4   press    0 LEFT
+2   release  0 all
+4   press    0 LEFT
+2   release  0 all
+4   press    0 LEFT
+2   release  0 all
+4   press    0 LEFT       # the done key
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+20  press    0 DOWN       # the second name screen
+2   release  0 all
+10  press    0 CROSS
+2   release  0 all
+10  keyboard plug
+5   type     Tamsin Vale
+10  key      Enter
)";

// Follows two names into plain buffers by way of the two keyboards. On the screen keyboard six
// steps right lead from Q to U and one more to I, then two down and two left lead to N, so the
// script depends on the layout of the keys.
TEST(MenuPadScript, NamesTypedOnTheScreenKeyboardAndOnAUsbKeyboard) {
    LoadEnglishTexts();
    const bool wasOutGame = Menu::m_IsOutGame;
    Menu::m_IsOutGame = false;
    USBKeyboard keyboard;
    // Zeroed buffers start as empty, ended strings. The length of 16 given to each screen below is
    // the size of its array, and "Tamsin Vale" takes 11 units of it.
    uint16_t first[16] = {}, second[16] = {};
    TextEntryKeyControl control;
    Menu root(TextID{1}, &control, TrueFunc, nullptr);
    auto* onScreen = new TextEntryMenu(TextID{2}, &control, TrueFunc, nullptr, nullptr);
    // The screen is given the buffer itself, and the typed name is read back from there once the
    // loop is over.
    onScreen->SetString(first, 0);
    onScreen->SetStringLen(16, 0);
    root.AddItem(onScreen);
    auto* usb = new TextEntryMenu(TextID{3}, &control, TrueFunc, nullptr, nullptr);
    usb->SetString(second, 0);
    usb->SetStringLen(16, 0);
    root.AddItem(usb);
    Menu::SetRootMenu(&root);
    root.SetSelected(root.FirstItem());

    std::string error;
    platform::PadHost host;
    ASSERT_TRUE(host.LoadScriptText(kNamesScript, "names.pads", &error)) << error;
    Controller pads[kControllerCount];
    Controller* slots[kControllerCount];
    for (int i = 0; i < kControllerCount; ++i) {
        pads[i].Reset();
        slots[i] = &pads[i];
    }
    std::vector<std::string> shown;
    for (uint32_t f = 0; f < 400; ++f) {
        host.StartFrame(f);
        for (int i = 0; i < kControllerCount; ++i) {
            const platform::PadHost::Pad& p = host.GetPad(i / 4, i % 4);
            pads[i].BeginFrame();
            if (p.plugged && host.Reachable(i / 4, i % 4)) {
                pads[i].SetMode(kControllerModeDigital);
                pads[i].SetHeld(p.held);
            }
            pads[i].EndFrame();
        }
        // The USB keyboard is read after the script has typed on it and before the menus run, so a
        // key reaches the name screen in the frame it is typed.
        keyboard.Update();
        Menu::Process(slots);
        Menu::DisplayAll();
        for (int s = 0; s < Menu::kStreamCount; ++s)
            for (int i = 0; i < Menu::DisplayListCount(s); ++i)
                test::CollectMenuTexts(&Menu::DisplayListEntry(s, i)->m_graphicList, shown);
        // The script's last command, Enter, comes well before frame 300. Waiting until then lets
        // the second screen close, and its result has to be set as well before the loop may stop.
        if (f > 300 && Menu::CurrentMenu[0] == &root && usb->Result() != 0) break;
    }
    auto seen = [&](const std::string& text) { return std::find(shown.begin(), shown.end(), text) != shown.end(); };
    std::string typed[2];
    // Each unit is cut down to a char, which loses nothing for the plain ASCII names typed here.
    for (int n = 0; n < 2; ++n)
        for (const uint16_t* c = n == 0 ? first : second; *c != 0; ++c) typed[n].push_back(char(*c));
    EXPECT_EQ(typed[0], "QUIN");
    EXPECT_EQ(typed[1], "Tamsin Vale");
    EXPECT_EQ(onScreen->Result(), TextEntryPopupMenu::kDone);
    EXPECT_EQ(usb->Result(), TextEntryPopupMenu::kDone);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    for (const char* text : {"Q", "QUIN", "Tamsin Vale"}) EXPECT_TRUE(seen(text)) << text;

    for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
    Menu::mStaticAnimManager.KillAll();
    // The script plugged a keyboard into the shared host, so it is reset here to keep it out of
    // later tests.
    platform::GetHostKeyboard().Reset();
    TextTable::Clear();
    Menu::SetRootMenu(nullptr);
    Menu::m_IsOutGame = wasOutGame;
}

}  // namespace menu_pad_script_test
