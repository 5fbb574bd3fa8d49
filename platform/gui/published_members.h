// What a form class lets its description see: the fields that receive the
// components the description creates, and the handlers its events can name.
// Both are matched by name, as the description writes them.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/exceptions.h"
#include "platform/gui/component.h"

namespace vorlent::gui {

class PublishedMembers {
public:
    template <class Component>
    void Field(const std::string& name, Component*& field) {
        fields_[name].assign = [&field, name](TComponent& component) {
            auto* typed = dynamic_cast<Component*>(&component);
            if (typed == nullptr) throw Exception("Formularbeschreibung: " + name + " hat die falsche Klasse");
            field = typed;
        };
    }

    template <class Form>
    void Method(const std::string& name, Form* form, void (Form::*handler)(TComponent& sender)) {
        methods_[name] = [form, handler](TComponent& sender) { (form->*handler)(sender); };
    }

    // Stores a newly created component in the field of its name, if any.
    void Bind(TComponent& component) const {
        auto field = fields_.find(component.Name());
        if (field == fields_.end()) return;
        field->second.assign(component);
        field->second.bound = true;
    }

    // Raises for a field that no component of the description filled: the
    // form would use it as if it were there.
    void RefuseUnbound() const {
        for (const auto& field : fields_) {
            if (!field.second.bound) throw Exception("Formularbeschreibung: " + field.first + " fehlt");
        }
    }

    // The handler of that name; raises when the form publishes none.
    TNotifyEvent Handler(const std::string& name) const {
        auto method = methods_.find(name);
        if (method == methods_.end()) throw Exception("Formularbeschreibung: keine Methode " + name);
        return method->second;
    }

private:
    struct FieldBinding {
        std::function<void(TComponent&)> assign;
        mutable bool bound = false;
    };
    std::map<std::string, FieldBinding> fields_;
    std::map<std::string, TNotifyEvent> methods_;
};

}  // namespace vorlent::gui
