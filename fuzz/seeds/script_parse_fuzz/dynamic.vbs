Execute "Sub Generated(x) : Out x : End Sub"
ExecuteGlobal "Class Made : Public A : End Class" & vbCrLf & "Dim y"
v = Eval("1 + 2 * (3 - Len(""ab""))")
Set f = GetRef("Generated")
f v : f(1) : Call f(2)
Set re = New RegExp
re.Pattern = "^(\d{1,3}(?:\.\d{1,3}){3})$" : re.Global = True : re.IgnoreCase = True : re.Multiline = False
Set m = re.Execute("192.0.2.1")(0).SubMatches
s = re.Replace("a@b", "$1 $& $$ $`")
Set d = CreateObject("Scripting.Dictionary")
d("k") = 1 : d.Key("k") = "j" : For Each k In d : d.Remove k : Next
Set h = CreateObject("MSXML2.ServerXMLHTTP.6.0")
h.open "POST", "http://127.0.0.1/", False : h.setRequestHeader "X", "y" : h.send "{}"
Set e = CreateObject("WScript.Shell").Exec("/bin/echo hi") : o = e.StdOut.ReadAll
