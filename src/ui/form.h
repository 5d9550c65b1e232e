#pragma once
// A window's form written once, as a table of lines
//     X(Type, name, parent, x, y, width, height, text, traits...)
// giving each control's handle type (also the name of its Kind), its form name
// as an identifier, its container's form name ("" for the window), place, size,
// UTF-8 text and what it has beyond the defaults, its place in the tab order
// among them. The table expands into the handle members, their bindings and
// the FormSpec, so no control can be in one and missing from another; the
// lines' order is the order of creation.
#include <functional>
#include <initializer_list>
#include <string_view>

#include "ui/ui.h"

namespace vorda::ui::form {

// Sets what a control has beyond its place, size and text.
using Trait = std::function<void(ControlSpec&)>;

Trait font(int height, int weight = 400, std::string_view utf8Face = {});
Trait textColor(Color c);
Trait background(Color c);
Trait hoverColor(Color c);
Trait picture(std::string_view name);
Trait columns(std::initializer_list<Column> utf8Titled);
// The control's place in the window's tab order.
Trait tab(int position);
extern const Trait hidden;
extern const Trait password;

ControlSpec control(Kind kind, std::string_view name, std::string_view parent, int x, int y, int width, int height,
                    std::string_view utf8Text, std::initializer_list<Trait> traits);

}  // namespace vorda::ui::form

// Expanders of a form table. VORDA_FORM_BIND runs where `controls` (the handle
// struct), `backend` and `window` are in scope.
#define VORDA_FORM_HANDLE(Type, name, ...) ::vorda::ui::Type name;
#define VORDA_FORM_BIND(Type, name, ...) controls.name = ::vorda::ui::Type(backend, window, #name);
#define VORDA_FORM_SPEC(Type, name, parent, x, y, width, height, text, ...) \
    ::vorda::ui::form::control(::vorda::ui::Kind::Type, #name, parent, x, y, width, height, text, {__VA_ARGS__}),
