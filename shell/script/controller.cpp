// Controller: the grid list's items, rows of cells and the script's fill calls.
#include "shell/script/controller.h"

#include <stdexcept>
#include <string>

#include "platform/engine/log.h"
#include "platform/luahost/lua_error.h"

namespace keel::shell {

void Controller::Reflect(engine::FieldTable<Controller>& t) {
    using namespace engine;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    t.Field("cellViewSize", &Controller::cellViewSize, ALL);
    t.Field("scroller", &Controller::scroller, ALL);
    t.Field("cellViewPrefab", &Controller::cellViewPrefab, ALL);
    t.Field("numberOfCellsPerRow", &Controller::numberOfCellsPerRow, ALL);
}

Controller::ScrollList& Controller::Attached() {
    ScrollList* list = scroller.Get();
    if (!list)
        throw std::runtime_error("Controller on '" + gameObject()->name() + "' has no scroller");
    list->setSource(this);
    return *list;
}

int Controller::CellsPerRow() const {
    if (numberOfCellsPerRow <= 0)
        throw std::runtime_error("Controller on '" + gameObject()->name() +
                                 "': numberOfCellsPerRow must be positive, is " +
                                 std::to_string(numberOfCellsPerRow));
    return numberOfCellsPerRow;
}

void Controller::Start() { Attached(); }

void Controller::OnDestroy() {
    if (ScrollList* list = scroller.Get(); list && list->source() == this) list->setSource(nullptr);
}

void Controller::ReloadData(std::vector<Item> datas,
                            std::shared_ptr<luahost::LuaFunction> initFunc) {
    ScrollList& list = Attached();
    _data = std::move(datas);
    luaFunc = std::move(initFunc);
    list.Reload(0);
}

void Controller::ReloadDataEx(std::vector<Item> datas,
                              std::shared_ptr<luahost::LuaFunction> initFunc) {
    ScrollList& list = Attached();
    const size_t n = _data.size(), m = datas.size();
    for (size_t i = 0; i < std::min(n, m); ++i) _data[i] = std::move(datas[i]);
    for (size_t i = n; i < m; ++i) _data.push_back(std::move(datas[i]));
    for (size_t i = n; i > m; --i) _data.pop_back();
    luaFunc = std::move(initFunc);
    list.Reload(0);
}

void Controller::JumpToDataIndex(int dataIndex) {
    engine::Log::Info(" jump and index is " + std::to_string(dataIndex));
    Attached().JumpToRow(1000 - dataIndex, ScrollList::Jump{.listOffset = 0,
                                                            .rowOffset = 0,
                                                            .includeSpacing = true,
                                                            .kind = ScrollList::JumpKind::Immediate});
}

int Controller::GetNumberOfCells(ScrollList*) {
    const int per = CellsPerRow();
    return (static_cast<int>(_data.size()) + per - 1) / per;
}

float Controller::GetCellViewSize(ScrollList*, int) { return cellViewSize; }

CellView* Controller::GetCellView(ScrollList* list, int dataIndex, int) {
    // Messages are only built for errors: rows are prepared every few frames while scrolling.
    auto fail = [this](const std::string& what) {
        return std::runtime_error("Controller on '" + gameObject()->name() + "'" + what);
    };
    if (!list) throw fail(": no scroller");
    const CellView* rowTemplate = cellViewPrefab.Get();
    if (!rowTemplate) throw fail(" has no cellViewPrefab");
    const int per = CellsPerRow();
    auto* view = static_cast<CellView*>(list->TakeRowView(*rowTemplate));
    const int first = dataIndex * per;
    std::string name = "Cell ";
    name += std::to_string(first);
    name += " to ";
    name += std::to_string(first + per - 1);
    view->gameObject()->setName(std::move(name));
    if (view->rowCellViews.size() < static_cast<size_t>(per))
        throw fail(": the row template '" + rowTemplate->gameObject()->name() + "' has " +
                   std::to_string(view->rowCellViews.size()) +
                   " cells, fewer than numberOfCellsPerRow " + std::to_string(per));
    for (int i = 0; i < per; ++i) {
        const RowCellView* cell = view->rowCellViews[static_cast<size_t>(i)].Get();
        if (!cell || !cell->container)
            throw fail(": cell " + std::to_string(i) + " of the row template '" +
                       rowTemplate->gameObject()->name() + "' has no container");
    }
    for (int i = 0; i < per; ++i) {
        engine::GameObject* container = view->rowCellViews[static_cast<size_t>(i)]->container.Get();
        const size_t index = static_cast<size_t>(first + i);
        const bool hasItem = index < _data.size();
        container->SetActive(hasItem);
        if (!hasItem || !luahost::IsLive(luaFunc)) continue;
        try {
            luaFunc->Call(container, _data[index]);
        } catch (const luahost::LuaError& e) {
            engine::Log::Error("Controller on '" + gameObject()->name() + "': filling cell " +
                               std::to_string(index) + ": " + e.what());
            throw;
        }
    }
    return view;
}

}  // namespace keel::shell
