// The base of everything a form description can name: a named part of a
// form, created and owned by that form, and the type of the events it fires.
#pragma once

#include <functional>
#include <string>

namespace vorlent::gui {

class PropertyReader;
class PublishedMembers;

class TComponent {
public:
    explicit TComponent(std::string name) : name_(std::move(name)) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }

    // Takes the component's properties from its description; event
    // properties name a handler that the form publishes.
    virtual void ReadProperties(PropertyReader& properties, const PublishedMembers& published) = 0;

private:
    std::string name_;
};

// An event handler; `sender` is the component that fired the event.
using TNotifyEvent = std::function<void(TComponent& sender)>;

}  // namespace vorlent::gui
