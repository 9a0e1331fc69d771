#include "platform/qt/dialog_template.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

// Nodes of a map never move, so a template found stays where it is while others are added.
struct TemplateRegistry {
    std::mutex lock;
    std::map<UINT, DialogTemplate> templates;  // guarded by lock
};

TemplateRegistry& DialogTemplates() {
    static TemplateRegistry registry;
    return registry;
}

}  // namespace

DialogTemplate ChildDialogTemplate(UINT id, int widthUnits, int heightUnits) {
    return DialogTemplate{id, kChildDialogStyle, 0, widthUnits, heightUnits, {}};
}

UINT RegisterDialogTemplate(const DialogTemplate& dialogTemplate) {
    TemplateRegistry& registry = DialogTemplates();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.templates.try_emplace(dialogTemplate.id, dialogTemplate);
    return dialogTemplate.id;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    TemplateRegistry& registry = DialogTemplates();
    std::lock_guard<std::mutex> hold(registry.lock);
    const auto found = registry.templates.find(id);
    return found == registry.templates.end() ? nullptr : &found->second;
}

}  // namespace platform
