-- The demo's list window: a scroll view the script fills with items; dropping one item on
-- another swaps the two. Its "Watch ad" button plays a rewarded ad. Beside it a grid list of a
-- few hundred numbered cells, recycled as it scrolls.
local Windows = require "game/ui/Windows"
local Channel = require "game/sdk/Channel"
local RewardAd = require "game/sdk/RewardAd"

local List = {}

local ITEM_COUNT = 12
local ITEM_HEIGHT = 60
local owner = "guest"

function List.Open(name)
    owner = name
    UIManager.instance:CreateWindow("List", 0)
end

-- The item an object belongs to (the object itself or its parent label), or nil.
local function ItemOf(go)
    while not IsNull(go) do
        if string.match(go.name, "^Item%d+$") then return go end
        local parent = go.transform.parent
        go = parent and parent.gameObject or nil
    end
    return nil
end

local function Label(item)
    return item.transform:Find("Label").gameObject:GetComponent("Text")
end

local function AddItem(content, ui, i)
    local item = Engine.GameObject.New("Item" .. i, true)
    item.transform:SetParent(content, false)
    GameObjectUtil.SetSizeDelta(item.transform, 0, ITEM_HEIGHT)
    local image = item:AddComponent("Image")
    image.color = {r = 0.35, g = 0.45, b = 0.7, a = 1}
    item:AddComponent("UGUIForDrag")

    local label = Engine.GameObject.New("Label", true)
    label.transform:SetParent(item.transform, false)
    GameObjectUtil.SetAnchorMin(label.transform, 0, 0)
    GameObjectUtil.SetAnchorMax(label.transform, 1, 1)
    GameObjectUtil.SetSizeDelta(label.transform, -20, 0)
    local text = label:AddComponent("Text")
    text.text = "Item " .. i
    text.fontSize = 26
    text.raycastTarget = false

    ui:AddEndDrag(item, function(v)
        print(string.format("List: %s dropped at (%.0f, %.0f)", item.name, v.x, v.y))
    end)
    UIDragEvent.Get(item).OnDragEndWithEventData = function(e)
        local target = ItemOf(e.pointerEnter)
        if not target or target == item then return end
        local a, b = item.transform:GetSiblingIndex(), target.transform:GetSiblingIndex()
        item.transform:SetSiblingIndex(b)
        target.transform:SetSiblingIndex(a)
        UI.LayoutRebuilder.MarkLayoutDirty(item.transform.parent)
        print("List: swapped " .. Label(item).text .. " and " .. Label(target).text)
    end
end

local GRID_ITEMS = 300

local function FillGrid(window)
    local grid = GameObjectUtil.GetGridController(window, "Grid")
    local items = {}
    for i = 1, GRID_ITEMS do items[i] = i end
    grid:ReloadData(items, function(container, item)
        container.transform:Find("Label").gameObject:GetComponent("Text").text = tostring(item)
    end)
    print("List: grid of " .. GRID_ITEMS .. " items in " .. grid:GetNumberOfCells(nil) .. " rows")
end

-- The "Watch ad" button: a rewarded ad; its result (the reward or why there is none) shows
-- below the button, which is off while the ad runs.
local function BindWatchAd(window, ui)
    local go = window.transform:Find("WatchAd").gameObject
    local button = go:GetComponent("Button")
    button.targetGraphic = go:GetComponent("Image")
    local result = window.transform:Find("AdResult").gameObject:GetComponent("Text")
    ui:AddButtonClick(go, function()
        local started = RewardAd.Watch(Channel.UserNumber(), function(message)
            if IsNull(button) then return end
            result.text = message
            button.interactable = true
        end)
        if started then
            result.text = "loading the ad ..."
            button.interactable = false
        end
    end)
end

function List.Start(window, ui)
    BindWatchAd(window, ui)
    window.transform:Find("Title").gameObject:GetComponent("Text").text = "Welcome, " .. owner
    local content = window.transform:Find("Scroll/Viewport/Content")
    for i = 1, ITEM_COUNT do AddItem(content, ui, i) end
    UI.LayoutRebuilder.MarkLayoutDirty(content)
    local scroll = window.transform:Find("Scroll").gameObject:GetComponent("ScrollView")
    scroll.onValueChanged:AddListener(function(p)
        print(string.format("List: scrolled to %.2f", p.y))
    end)
    print("List: " .. ITEM_COUNT .. " items for " .. owner)
    FillGrid(window)
end

Windows.Register("List", List)
return List
