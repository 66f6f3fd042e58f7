-- The demo's login window: opened by Main.
local Login = {}

Login.prefab = "Assets/Res/prefabs/ui/Login.prefab"
Login.hero = "Assets/Res/spine/hero.skel.json"

-- A skeleton on the login window playing its idle loop; its "blink" event is reported once.
-- The skeleton lives in the resource bundles, so a run without them (keel lua) shows none.
local function ShowHero(am)
  local canvas = Engine.GameObject.Find("Canvas")
  if not canvas then return end
  am:AsyncAddSpineAssetToParent(Login.hero, canvas, "login_hero", "idle", true, function(node)
    local told = false
    am:SetUISpineAssetAnimator(node, "idle", true, nil, function(name)
      if not told then
        told = true
        print("Login: skeleton " .. node.name .. " event " .. name)
      end
    end)
  end)
end

function Login.Open()
  print("opening " .. Login.prefab)
  local am = AssetManager.instance
  if am.versionInfo ~= "" then ShowHero(am) end
end

return Login
