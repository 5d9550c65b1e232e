/*
 * Builds the ControlSpecs that a form table expands into. Each trait factory converts or copies
 * its value once and captures it in a function that sets one field. control fills in the place,
 * size and GB18030 text, then applies the traits.
 */
#include "ui/form.h"

#include "text/gb18030.h"

namespace vorda::ui::form {

Trait font(int height, int weight, std::string_view utf8Face) {
    // The face is converted from UTF-8 when the trait is made, so applying the trait only copies
    // the finished Font.
    return [f = Font{height, weight, text::gbFromUtf8(utf8Face)}](ControlSpec& c) { c.font = f; };
}

Trait textColor(Color color) {
    return [color](ControlSpec& c) { c.textColor = color; };
}

Trait background(Color color) {
    return [color](ControlSpec& c) { c.background = color; };
}

Trait hoverColor(Color color) {
    return [color](ControlSpec& c) { c.hoverColor = color; };
}

Trait picture(std::string_view name) {
    // The name is copied into the capture because the viewed text need not outlive the trait.
    return [name = std::string(name)](ControlSpec& c) { c.picture = name; };
}

Trait columns(std::initializer_list<Column> utf8Titled) {
    std::vector<Column> cs;
    // Only the titles are converted; each width is copied as given.
    for (const Column& k : utf8Titled) cs.push_back({text::gbFromUtf8(k.title), k.width});
    return [cs = std::move(cs)](ControlSpec& c) { c.columns = cs; };
}

Trait tab(int position) {
    return [position](ControlSpec& c) { c.tab = position; };
}

const Trait hidden = [](ControlSpec& c) { c.visible = false; };
const Trait password = [](ControlSpec& c) { c.password = true; };

ControlSpec control(Kind kind, std::string_view name, std::string_view parent, int x, int y, int width, int height,
                    std::string_view utf8Text, std::initializer_list<Trait> traits) {
    ControlSpec c;
    c.kind = kind;
    c.name = name;
    c.parent = parent;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = text::gbFromUtf8(utf8Text);
    // Traits run in the order listed, so a later trait that sets the same field overwrites an
    // earlier one.
    for (const Trait& t : traits) t(c);
    return c;
}

}  // namespace vorda::ui::form
