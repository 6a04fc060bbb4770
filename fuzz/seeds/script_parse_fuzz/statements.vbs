On Error Resume Next
Dim a(3), b()
ReDim b(2) : ReDim Preserve b(5)
For i = 0 To 3 Step 1 : a(i) = i * 2 : Next
For Each x In a
  If x > 2 Then Exit For Else y = x
Next
Do While y < 10 : y = y + 1 : Loop
Do : y = y - 1 : Loop Until y <= 0
While False : Wend
s = "quote "" inside" & _
    vbCrLf & #1/31/2024 10:30 PM# & -1.5E-3 & &HFF& & &O17
If Not IsEmpty(s) And y = 0 Or s Is Nothing Xor True Eqv False Imp True Then MsgBox s, 64, "t"
Call Shell.Run("""/bin/echo"" hi", 0, True)
Err.Raise vbObjectError + 1, "src", "desc"
On Error GoTo 0
Rem done
