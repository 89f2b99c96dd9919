#include "tools/mkstore/screen.h"

#include "tools/mkstore/canvas.h"
#include "tools/mkstore/rng.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mkstore {

namespace {

constexpr int kTitleHeight = 30;
constexpr int kMenuHeight = 24;
constexpr int kStatusHeight = 22;
constexpr int kScrollBarWidth = 16;
constexpr int kTaskbarHeight = 40;
constexpr int kLine = Canvas::kLineHeight;

constexpr QRgb kInk = 0xff202020;
constexpr QRgb kGreyInk = 0xff808080;
constexpr QRgb kPaper = 0xffffffff;
constexpr QRgb kPanel = 0xfff3f3f3;
constexpr QRgb kRule = 0xffd4d4d4;

enum class Kind { Editor, Browser, Sheet, Terminal, Files };

struct WindowPlan {
    Kind kind = Kind::Editor;
    int id = 0;
    int baseX = 0, baseY = 0, w = 0, h = 0;
    int vx = 0, vy = 0; // pixels per capture
    int scroll = 0;     // text lines per capture
    QRgb accent = 0;
};

struct DayPlan {
    QRgb skyTop = 0, skyBottom = 0;
    std::vector<QRgb> wallpaperDiscs;
    int icons = 0;
    std::vector<WindowPlan> windows;
};

// What one window is painted from: its plan, where it stands in this capture and the capture's streams.
struct WindowScene {
    const Shot& shot;
    const WindowPlan& plan;
    Box box;
    bool active;
    long long step; // how far its content has scrolled and been edited
};

constexpr int kCapturesPerFront = 6; // every so many captures another window comes to the front
constexpr int kCalmCapturesPerMove = 40;
constexpr int kWorkdayDrag = 7; // a drag on a working day moves a window by this many steps of its speed

QRgb RandomColour(Rng& rng, int lo, int hi) {
    return qRgb(rng.Range(lo, hi), rng.Range(lo, hi), rng.Range(lo, hi));
}

std::uint64_t U(std::int64_t v) {
    return std::uint64_t(v);
}

// A position that moves by `speed` per step and bounces between 0 and `limit`.
int Bounce(int base, int speed, int step, int limit) {
    if (limit <= 0)
        return 0;
    const long long period = 2LL * limit;
    long long p = ((long long)base + (long long)speed * step) % period;
    if (p < 0)
        p += period;
    return int(p <= limit ? p : period - p);
}

WindowPlan PlanWindow(Rng& rng, int id, const Shot& shot) {
    WindowPlan w;
    w.id = id;
    w.kind = Kind(rng.Range(0, 4));
    w.w = std::max(1, shot.width * rng.Range(38, 72) / 100);
    w.h = std::max(1, (shot.height - kTaskbarHeight) * rng.Range(45, 90) / 100);
    w.baseX = rng.Range(0, std::max(0, shot.width - w.w));
    w.baseY = rng.Range(0, std::max(0, shot.height - kTaskbarHeight - w.h));
    w.vx = rng.Range(-24, 24);
    w.vy = rng.Range(-12, 12);
    w.scroll = w.kind == Kind::Terminal ? rng.Range(2, 6) : rng.Range(0, 3);
    w.accent = qRgb(rng.Range(0, 80), rng.Range(60, 140), rng.Range(150, 230));
    return w;
}

DayPlan PlanDay(const Shot& shot) {
    Rng rng = Rng::Mixed({shot.seed, U(shot.day), 1});
    DayPlan day;
    day.skyTop = RandomColour(rng, 10, 120);
    day.skyBottom = RandomColour(rng, 60, 220);
    for (int i = rng.Range(4, 7); i > 0; --i)
        day.wallpaperDiscs.push_back(RandomColour(rng, 0, 255));
    day.icons = rng.Range(4, 9);
    const int windows = rng.Range(3, 5);
    for (int i = 0; i < windows; ++i)
        day.windows.push_back(PlanWindow(rng, i, shot));
    return day;
}

// Its place in the cycle of fronts of the window at `position`: the window in front is the last of the
// stacking order (see StackingOrder).
int FrontTurn(int position, int windows) {
    return (position - (windows - 1) + windows) % windows;
}

// How many times the window at `position` has come to the front up to this capture.
int TimesRaised(int position, int windows, const Shot& shot) {
    const int cycle = kCapturesPerFront * windows;
    return shot.index / cycle +
           (shot.index % cycle >= FrontTurn(position, windows) * kCapturesPerFront ? 1 : 0);
}

Box Place(const WindowPlan& w, int windows, const Shot& shot) {
    const int usable = shot.height - kTaskbarHeight;
    const int move = shot.workday ? TimesRaised(w.id, windows, shot) * kWorkdayDrag
                     : shot.calm  ? shot.index / kCalmCapturesPerMove
                                  : shot.index;
    return {Bounce(w.baseX, w.vx, move, shot.width - w.w), Bounce(w.baseY, w.vy, move, usable - w.h), w.w, w.h};
}

// The content step of the window at `position`: every capture on a busy desktop, only the captures it was
// in front for on a calm one.
long long ContentStep(int position, int windows, const Shot& shot) {
    if (!shot.calm)
        return shot.index;
    const int cycle = kCapturesPerFront * windows;
    const int turn = FrontTurn(position, windows);
    const int start = turn * kCapturesPerFront, inCycle = shot.index % cycle;
    const long long earlier = (long long)(shot.index / cycle) * kCapturesPerFront;
    return earlier + std::clamp(inCycle - start + 1, 0, kCapturesPerFront);
}

std::string Digits(long long v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (int(s.size()) < width)
        s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

// ---- desktop and task bar ----

void PaintWallpaper(Canvas& c, const DayPlan& day, const Shot& shot) {
    c.VerticalGradient({0, 0, c.width(), c.height()}, day.skyTop, day.skyBottom);
    Rng rng = Rng::Mixed({shot.seed, U(shot.day), 2});
    for (QRgb colour : day.wallpaperDiscs)
        c.SoftDisc(rng.Range(0, c.width()), rng.Range(0, c.height()),
                   rng.Range(40, std::max(41, c.width() / 5)), colour, rng.Range(60, 140));
}

void PaintIcons(Canvas& c, const DayPlan& day, const Shot& shot) {
    Rng rng = Rng::Mixed({shot.seed, U(shot.day), 3});
    for (int i = 0; i < day.icons; ++i) {
        const Box icon{20, 14 + i * 92, 48, 48};
        c.VerticalGradient(icon, RandomColour(rng, 120, 255), RandomColour(rng, 20, 140));
        c.Frame(icon, 0xff303030);
        Rng label = Rng::Mixed({shot.seed, U(shot.day), 4, U(i)});
        Rng shadow = label;
        c.Words(7, icon.bottom() + 17, 80, shadow, {0xff000000});
        c.Words(6, icon.bottom() + 16, 80, label, {kPaper});
    }
}

void PaintClock(Canvas& c, const Box& bar, const Shot& shot) {
    const int s = shot.secondsOfDay;
    const std::string time = Digits(s / 3600, 2) + ":" + Digits(s / 60 % 60, 2);
    const std::string date = Digits(shot.day % 100000, 5);
    const TextStyle style{0xffe8e8e8};
    c.Codes(bar.right() - 70, bar.y + 17, time.c_str(), style);
    c.Codes(bar.right() - 78, bar.y + 34, date.c_str(), style);
}

void PaintTaskbar(Canvas& c, const DayPlan& day, const std::vector<int>& order, const Shot& shot) {
    const Box bar{0, c.height() - kTaskbarHeight, c.width(), kTaskbarHeight};
    c.VerticalGradient(bar, 0xff2b3440, 0xff1c222a);
    for (int q = 0; q < 4; ++q)
        c.Fill({14 + (q % 2) * 11, bar.y + 9 + (q / 2) * 11, 10, 10}, 0xff4aa3ff);
    const Box search{60, bar.y + 5, std::min(300, std::max(0, c.width() / 5)), 30};
    c.Fill(search, 0xff3a4450);
    Rng hint = Rng::Mixed({shot.seed, U(shot.day), 5});
    c.Words(search.x + 10, search.y + 20, search.w - 20, hint, {0xffa0a8b0});
    const int active = order.empty() ? -1 : order.back();
    for (const WindowPlan& w : day.windows) {
        const Box button{search.right() + 10 + w.id * 50, bar.y, 48, kTaskbarHeight};
        if (w.id == active)
            c.Fill(button, 0xff3c4856);
        c.VerticalGradient(button.inset(10), w.accent, Mixed(w.accent, kPaper, 120));
        c.Fill({button.x + 8, bar.bottom() - 3, 32, 3}, w.id == active ? 0xff60b0ff : 0xff808890);
    }
    Rng tray = Rng::Mixed({shot.seed, U(shot.day), 6});
    for (int i = 0; i < 5; ++i)
        c.Fill({c.width() - 110 - (i + 1) * 24, bar.y + 12, 16, 16}, RandomColour(tray, 90, 230));
    PaintClock(c, bar, shot);
}

// ---- window chrome ----

void PaintTitleBar(Canvas& c, const WindowScene& s) {
    const Box bar{s.box.x + 1, s.box.y + 1, s.box.w - 2, kTitleHeight};
    const QRgb text = s.active ? kPaper : 0xff606060;
    if (s.active)
        c.HorizontalGradient(bar, s.plan.accent, Mixed(s.plan.accent, kPaper, 70));
    else
        c.Fill(bar, 0xffe8e8e8);
    c.VerticalGradient({bar.x + 8, bar.y + 7, 16, 16}, Mixed(s.plan.accent, kPaper, 140), s.plan.accent);
    Rng title = Rng::Mixed({s.shot.seed, U(s.shot.day), 7, U(s.plan.id)});
    c.Words(bar.x + 32, bar.y + 20, std::min(bar.w - 190, 420), title, {text});
    const int buttons = bar.right() - 3 * 46;
    c.Fill({buttons + 17, bar.y + 15, 12, 1}, text);
    c.Frame({buttons + 46 + 17, bar.y + 9, 12, 12}, text);
    for (int i = 0; i < 11; ++i) {
        c.Fill({buttons + 92 + 17 + i, bar.y + 9 + i, 1, 1}, text);
        c.Fill({buttons + 92 + 27 - i, bar.y + 9 + i, 1, 1}, text);
    }
}

void PaintMenuBar(Canvas& c, const WindowScene& s, const Box& bar) {
    c.Fill(bar, kPanel);
    Rng menu = Rng::Mixed({s.shot.seed, U(s.shot.day), 8, U(s.plan.id)});
    int x = bar.x + 10;
    for (int i = menu.Range(4, 7); i > 0 && x < bar.right(); --i) {
        Rng word = Rng::Mixed({menu.Next()});
        x += c.Words(x, bar.y + 16, 60, word, {kInk}) + 14;
    }
}

void PaintStatusBar(Canvas& c, const WindowScene& s, const Box& bar) {
    c.Fill(bar, kPanel);
    c.Fill({bar.x, bar.y, bar.w, 1}, kRule);
    Rng status = Rng::Mixed({s.shot.seed, U(s.shot.day), 9, U(s.plan.id), U(s.step / 5)});
    c.Words(bar.x + 8, bar.y + 15, bar.w / 2, status, {0xff505050});
    const std::string position =
        Digits(s.step * s.plan.scroll + 1, 1) + ":" + Digits(s.step % 80, 1);
    c.Codes(bar.right() - 120, bar.y + 15, position.c_str(), {0xff505050});
}

void PaintScrollBar(Canvas& c, const WindowScene& s, const Box& client) {
    const Box track{client.right() - kScrollBarWidth, client.y, kScrollBarWidth, client.h};
    c.Fill(track, 0xfff0f0f0);
    const int thumbHeight = std::max(20, client.h / 6);
    const int travel = std::max(1, client.h - thumbHeight);
    c.Fill({track.x + 3, client.y + int(s.step * (s.plan.scroll + 1) * 7 % travel), 10, thumbHeight},
           0xffc2c2c2);
}

// ---- window contents ----

// Seed of one content line: the same line number shows the same text in every capture of the day, so
// scrolling moves text instead of replacing it. The line being edited changes with every capture.
Rng LineRng(const WindowScene& s, long long line, long long cursorLine) {
    const std::uint64_t edit = line == cursorLine ? U(s.step) + 1 : 0;
    return Rng::Mixed({s.shot.seed, U(s.shot.day), 10, U(s.plan.id), U(line), edit});
}

void PaintEditor(Canvas& c, const WindowScene& s, const Box& client) {
    c.Fill(client, kPaper);
    const Box gutter{client.x, client.y, 52, client.h};
    c.Fill(gutter, 0xfff4f4f4);
    const long long first = s.step * s.plan.scroll;
    const int rows = client.h / kLine;
    const long long cursor = first + rows * 2 / 3;
    static constexpr QRgb kSyntax[] = {kInk, kInk, kInk, 0xff0000c0, 0xff008000, 0xffa31515, 0xff795e26};
    for (int r = 0; r < rows; ++r) {
        const long long line = first + r;
        const int baseline = client.y + r * kLine + 12;
        c.Codes(gutter.x + 8, baseline, Digits(line + 1, 4).c_str(), {kGreyInk, 1, true});
        Rng rng = LineRng(s, line, cursor);
        if (rng.Chance(12))
            continue;
        int x = gutter.right() + 8 + rng.Range(0, 4) * 28;
        const int end = client.right() - kScrollBarWidth - 8;
        for (int part = rng.Range(1, 4); part > 0 && x < end; --part)
            x += c.Words(x, baseline, std::min(end - x, rng.Range(60, 360)), rng, {kSyntax[rng.Range(0, 6)]});
        if (line == cursor)
            c.Fill({x, baseline - 11, 2, 14}, kInk);
    }
}

void PaintParagraph(Canvas& c, Rng& rng, const Box& page, int& y, int lines) {
    for (int i = 0; i < lines && y < page.bottom(); ++i, y += kLine + 2) {
        const int width = i + 1 == lines ? page.w * rng.Range(20, 80) / 100 : page.w;
        c.Words(page.x, y + 12, width, rng, {rng.Chance(8) ? 0xff1a0dab : 0xff333333});
    }
    y += 10;
}

void PaintBrowserBlock(Canvas& c, Rng& rng, const Box& page, int& y) {
    const int kind = rng.Range(0, 99);
    if (kind < 30) {
        const int w = page.w * rng.Range(40, 75) / 100, h = rng.Range(150, 340);
        c.Photo({page.x, y, w, h}, rng, 8);
        int textY = y;
        PaintParagraph(c, rng, {page.x + w + 16, y, page.w - w - 16, h}, textY, h / (kLine + 2));
        y += h + 14;
    } else if (kind < 50) {
        c.Words(page.x, y + 26, page.w * 2 / 3, rng, {0xff111111, 2});
        y += 40;
    } else {
        PaintParagraph(c, rng, page, y, rng.Range(3, 8));
    }
}

void PaintBrowser(Canvas& c, const WindowScene& s, const Box& client) {
    const Box address{client.x, client.y, client.w, 38};
    const Box view{client.x, address.bottom(), client.w - kScrollBarWidth, client.h - address.h};
    c.Fill(view, kPaper);
    c.SetClip(view);
    const Box page{view.x + 24, view.y, view.w - 48, view.h};
    const long long step = s.step * s.plan.scroll;
    int y = view.y + 12 - int(step % 3) * kLine;
    for (long long block = step / 3; y < view.bottom(); ++block) {
        Rng rng = Rng::Mixed({s.shot.seed, U(s.shot.day), 12, U(s.plan.id), U(block)});
        PaintBrowserBlock(c, rng, page, y);
    }
    c.SetClip(client);
    c.Fill(address, kPanel);
    c.Fill({address.x + 90, address.y + 6, address.w - 180, 26}, kPaper);
    Rng url = Rng::Mixed({s.shot.seed, U(s.shot.day), 11, U(s.plan.id)});
    c.Words(address.x + 100, address.y + 24, std::min(address.w - 200, 500), url, {0xff404040});
    c.Fill({client.x, address.bottom() - 1, client.w, 1}, kRule);
}

void PaintSheet(Canvas& c, const WindowScene& s, const Box& client) {
    constexpr int kCellW = 84, kCellH = 20, kHeaderW = 40;
    c.Fill(client, kPaper);
    c.Fill({client.x, client.y, client.w, kCellH}, 0xffeaeaea);
    c.Fill({client.x, client.y, kHeaderW, client.h}, 0xffeaeaea);
    const long long first = s.step * s.plan.scroll;
    const int rows = client.h / kCellH, columns = (client.w - kHeaderW) / kCellW + 1;
    for (int col = 0; col < columns; ++col) {
        const int x = client.x + kHeaderW + col * kCellW;
        c.Fill({x, client.y, 1, client.h}, kRule);
        const char name[2] = {char('A' + col % 26), 0};
        c.Codes(x + kCellW / 2 - 3, client.y + 15, name, {0xff444444});
    }
    for (int r = 1; r < rows; ++r) {
        const int y = client.y + r * kCellH;
        c.Fill({client.x, y, client.w, 1}, kRule);
        c.Codes(client.x + 6, y + 15, Digits(first + r, 1).c_str(), {0xff444444});
        Rng rng = LineRng(s, first + r, first + rows / 2);
        for (int col = 0; col < columns; ++col) {
            const int x = client.x + kHeaderW + col * kCellW;
            const int pick = rng.Range(0, 99);
            if (pick < 55) {
                const std::string number = Digits(rng.Range(0, 999999) / (rng.Range(1, 1000)), 1);
                c.Codes(x + kCellW - 6 - 7 * int(number.size()), y + 15, number.c_str(), {kInk});
            } else if (pick < 70) {
                c.Words(x + 4, y + 15, kCellW - 8, rng, {kInk});
            }
        }
    }
    const int selected = 1 + int(s.step % std::max(1, rows - 1));
    c.Frame({client.x + kHeaderW + kCellW * int(s.step % 3), client.y + selected * kCellH, kCellW + 1,
             kCellH + 1},
            0xff217346);
}

void PaintTerminal(Canvas& c, const WindowScene& s, const Box& client) {
    c.Fill(client, 0xff1e1e1e);
    const long long first = s.step * s.plan.scroll;
    const int rows = client.h / kLine;
    for (int r = 0; r < rows; ++r) {
        Rng rng = LineRng(s, first + r, first + rows - 1);
        const int baseline = client.y + r * kLine + 12;
        int x = client.x + 6;
        if (rng.Chance(25)) {
            x += c.Words(x, baseline, 150, rng, {0xff4ec94e, 1, true});
            x += c.Codes(x, baseline, "$ ", {0xffcccccc, 1, true});
        }
        c.Words(x, baseline, std::max(0, client.right() - kScrollBarWidth - x) * rng.Range(10, 100) / 100,
                rng, {rng.Chance(10) ? 0xffe5c07b : 0xffcccccc, 1, true});
    }
}

void PaintFiles(Canvas& c, const WindowScene& s, const Box& client) {
    c.Fill(client, kPaper);
    const Box pane{client.x, client.y, std::min(200, client.w / 4), client.h};
    c.Fill(pane, 0xfff7f9fc);
    Rng tree = Rng::Mixed({s.shot.seed, U(s.shot.day), 13, U(s.plan.id)});
    for (int r = 0; (r + 1) * 22 < pane.h; ++r) {
        c.Fill({pane.x + 10 + (r % 3) * 12, pane.y + r * 22 + 5, 14, 12}, 0xffe8b84a);
        c.Words(pane.x + 30 + (r % 3) * 12, pane.y + r * 22 + 16, pane.w - 40, tree, {kInk});
    }
    const long long first = s.step * s.plan.scroll;
    const int rows = client.h / 22, selected = int(s.step % std::max(1, rows));
    const Box list{pane.right() + 1, client.y, client.w - pane.w - 1 - kScrollBarWidth, client.h};
    for (int r = 0; r < rows; ++r) {
        const Box row{list.x, list.y + r * 22, list.w, 22};
        if (r == selected)
            c.Fill(row, 0xffcce8ff);
        else if (r % 2)
            c.Fill(row, 0xfffafafa);
        Rng rng = LineRng(s, first + r, -1);
        c.Fill({row.x + 8, row.y + 3, 16, 16}, RandomColour(rng, 60, 230));
        c.Words(row.x + 32, row.y + 16, row.w * 45 / 100, rng, {kInk});
        const std::string date = Digits(rng.Range(1, 28), 2) + "." + Digits(rng.Range(1, 12), 2) + "." +
                                 Digits(rng.Range(2019, 2026), 4) + " " + Digits(rng.Range(0, 23), 2) + ":" +
                                 Digits(rng.Range(0, 59), 2);
        c.Codes(row.x + row.w * 55 / 100, row.y + 16, date.c_str(), {0xff606060});
        const std::string size = Digits(rng.Range(1, 99999), 1) + " KB";
        if (row.w > 460)
            c.Codes(row.right() - 90, row.y + 16, size.c_str(), {0xff606060});
    }
}

void PaintClient(Canvas& c, const WindowScene& s, const Box& client) {
    switch (s.plan.kind) {
    case Kind::Editor:
        PaintEditor(c, s, client);
        break;
    case Kind::Browser:
        PaintBrowser(c, s, client);
        break;
    case Kind::Sheet:
        PaintSheet(c, s, client);
        break;
    case Kind::Terminal:
        PaintTerminal(c, s, client);
        break;
    case Kind::Files:
        PaintFiles(c, s, client);
        break;
    }
}

void PaintWindow(Canvas& c, const WindowScene& s) {
    const Box& b = s.box;
    c.Darken({b.x + 6, b.bottom(), b.w, 6}, 30);
    c.Darken({b.right(), b.y + 6, 6, b.h - 6}, 30);
    c.SetClip(b);
    c.Fill(b, kPaper);
    c.Frame(b, s.active ? s.plan.accent : 0xffa0a0a0);
    PaintTitleBar(c, s);
    const Box inner = b.inset(1);
    const Box menu{inner.x, inner.y + kTitleHeight, inner.w, kMenuHeight};
    PaintMenuBar(c, s, menu);
    const Box client{inner.x, menu.bottom(), inner.w, inner.bottom() - menu.bottom() - kStatusHeight};
    if (client.h > 0) {
        c.SetClip(client);
        PaintClient(c, s, client);
        PaintScrollBar(c, s, client);
        c.SetClip(b);
    }
    PaintStatusBar(c, s, {inner.x, inner.bottom() - kStatusHeight, inner.w, kStatusHeight});
    c.ResetClip();
}

// Windows from back to front: every few captures another window comes to the front.
std::vector<int> StackingOrder(const DayPlan& day, const Shot& shot) {
    std::vector<int> order;
    for (const WindowPlan& w : day.windows)
        order.push_back(w.id);
    if (!order.empty())
        std::rotate(order.begin(), order.begin() + (shot.index / kCapturesPerFront) % int(order.size()), order.end());
    return order;
}

} // namespace

QImage PaintScreen(const Shot& shot) {
    Canvas canvas(shot.width, shot.height);
    const DayPlan day = PlanDay(shot);
    PaintWallpaper(canvas, day, shot);
    PaintIcons(canvas, day, shot);
    const std::vector<int> order = StackingOrder(day, shot);
    const int windows = int(day.windows.size());
    for (int id : order) {
        const WindowPlan& plan = day.windows[size_t(id)];
        PaintWindow(canvas, {shot, plan, Place(plan, windows, shot), id == order.back(),
                             ContentStep(id, windows, shot)});
    }
    PaintTaskbar(canvas, day, order, shot);
    return canvas.image();
}

} // namespace mkstore
