-- What is new in this resource set: this copy comes with the update from the server.
return "release notes: updated from the server (new icon colour)"
