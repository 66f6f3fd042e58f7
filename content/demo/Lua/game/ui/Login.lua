-- The demo's login window: opened by Main.
local Login = {}

Login.prefab = "Assets/Res/prefabs/ui/Login.prefab"

function Login.Open()
    print("opening " .. Login.prefab)
end

return Login
