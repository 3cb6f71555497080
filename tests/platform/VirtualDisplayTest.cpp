// Tests of the private X display that the window and end-to-end tests run their programs on.
#include "platform/testing/VirtualDisplay.h"
#include "platform/testing/Eventually.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <xcb/xcb.h>

using namespace tollmark;

namespace {

std::size_t openFiles(pid_t pid)
{
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
         !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

xcb_window_t root(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A test's xdotool connects, looks and leaves, again and again, while the program under test
// starts. Were the server to start afresh each time its last client leaves, a program that
// connects at that moment would be turned away ("could not connect to display").
TEST(VirtualDisplay, StaysAsItWasWhenItsLastClientLeaves)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << display.error();
    const std::size_t idle = openFiles(display.pid());

    xcb_connection_t *first = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(first), 0);
    const char mark[] = "kept";
    xcb_change_property(first, XCB_PROP_MODE_REPLACE, root(first), atom(first, "TOLLMARK_MARK"),
                        XCB_ATOM_STRING, 8, sizeof mark - 1, mark);
    std::free(xcb_get_input_focus_reply(first, xcb_get_input_focus(first), nullptr));
    xcb_disconnect(first);
    // The server has let the client go once it holds no more files than before it came.
    ASSERT_TRUE(eventually([&] { return openFiles(display.pid()) <= idle; }));

    xcb_connection_t *next = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(next), 0);
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        next,
        xcb_get_property(next, 0, root(next), atom(next, "TOLLMARK_MARK"), XCB_ATOM_STRING, 0, 16),
        nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(static_cast<const char *>(xcb_get_property_value(r)),
                          static_cast<std::size_t>(xcb_get_property_value_length(r))),
              "kept");
    std::free(r);
    xcb_disconnect(next);
}

} // namespace
