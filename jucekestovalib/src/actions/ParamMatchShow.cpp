/*
 * Ties the visibility of a set of components to a comparison of two parameters. Creation resolves
 * the names from the XML and refuses bad input, and from then on a change of either parameter
 * leads to the same full re-evaluation, with no cached state. The object also listens to the
 * components themselves, so that its raw pointers to them are dropped when they are deleted.
 */
#include "jucekestovalib/src/actions/ParamMatchShow.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

[[noreturn]] void Refuse(const std::string& name, const std::string& text)
{
    throw CException("[ParamMatchShow] " + name + ": " + text, "Kestova::JuceKestovaLib::ParamMatchShow::Create",
                     __LINE__);
}

// Drops empty pieces but does not trim blanks. For "3;;5" it takes "3", skips the empty piece at
// position 2, takes "5" and stops once start passes the end.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::unique_ptr<ParamMatchShow> ParamMatchShow::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.size() != 2)
        Refuse(name, "needs two parameters, not " + std::to_string(ids.size()) + ".");
    std::vector<SmartComponent*> shown;
    for (const std::string& component : SplitList(RequiredConstAttribute(node, "components", context))) {
        const auto found = context.mComponents.find(component);
        if (found == context.mComponents.end() || found->second == nullptr)
            Refuse(name, "component " + component + " does not exist.");
        shown.push_back(found->second);
    }
    // Item 0 is excepted only while the attribute is absent: "except" replaces the default, so
    // "4;5" lets a match on item 0 count.
    std::vector<std::int32_t> excepted{0};
    if (const std::optional<std::string> text = ConstAttribute(node, "except", context)) {
        excepted.clear();
        for (const std::string& item : SplitList(*text))
            excepted.push_back(LeadingInt(item));
    }
    auto action = std::make_unique<ParamMatchShow>(name, context.mGenerator, ids, std::move(shown), std::move(excepted));
    // The controllers are reached through the action's entries, so the action has to exist before
    // this check. If it refuses, the action is destroyed and its destructor takes the listeners
    // off again.
    for (std::size_t i = 0; i < 2; ++i) {
        const IParameterController* controller = action->EntryController(i);
        if (controller == nullptr || controller->GetNbValues() <= 0)
            Refuse(name, "its parameters must have items.");
    }
    return action;
}

ParamMatchShow::ParamMatchShow(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<std::uint32_t>& ids, std::vector<SmartComponent*> shown,
                               std::vector<std::int32_t> excepted)
    : ISmartComponentListener(name), ActionBinding(generator, ids), mShown(std::move(shown)), mExcepted(std::move(excepted))
{
    for (SmartComponent* component : mShown)
        component->AddListener(this);
}

// Touches only components that still exist, because onSmartComponentDeleted has already taken out
// the others.
ParamMatchShow::~ParamMatchShow()
{
    for (SmartComponent* component : mShown)
        component->RemoveListener(this);
}

bool ParamMatchShow::Matches() const
{
    const IParameterController* a = EntryController(0);
    const IParameterController* b = EntryController(1);
    // A missing controller counts as no match, so the components are hidden.
    if (a == nullptr || b == nullptr)
        return false;
    const std::int32_t item = DiscreteIndexOf(*a);
    return item == DiscreteIndexOf(*b) && std::find(mExcepted.begin(), mExcepted.end(), item) == mExcepted.end();
}

void ParamMatchShow::Apply()
{
    const bool on = Matches();
    for (SmartComponent* component : mShown)
        component->setVisible(on);
}

// The identifier is ignored because Matches reads both parameters afresh.
void ParamMatchShow::UpdateViewFromModel(std::int32_t) { Apply(); }

void ParamMatchShow::onSmartComponentDeleted(SmartComponent* component)
{
    mShown.erase(std::remove(mShown.begin(), mShown.end(), component), mShown.end());
}

} // namespace Kestova::JuceKestovaLib::Actions
