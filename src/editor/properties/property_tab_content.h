#pragma once

namespace velmora {

class PageEditState;

// A tab of the property panel built elsewhere (data, interaction, timers): it follows the selection.
class PropertyTabContent
{
public:
    virtual ~PropertyTabContent() = default;
    virtual void showSelection(PageEditState *state) = 0; // nullptr = no page
};

} // namespace velmora
