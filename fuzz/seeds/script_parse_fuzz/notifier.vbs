Option Explicit
Const ForAppending = 8
Dim fso, log

Sub OnIp
  Set fso = CreateObject("Scripting.FileSystemObject")
  Set log = fso.OpenTextFile("/var/log/velmora-ip.log", ForAppending, True)
  log.WriteLine Now & " new address"
  log.Close
End Sub

Function Describe(code)
  Select Case code
    Case &H100: Describe = "New IP detected"
    Case 1, 2, 3
      Describe = "other"
    Case Else
      Describe = "unknown " & Hex(code)
  End Select
End Function
