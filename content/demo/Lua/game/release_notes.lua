-- What is new in this resource set; the update set replaces this file with its own notes.
return "release notes: the resources installed with the package"
